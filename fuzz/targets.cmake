# The fuzz targets: each NAME is built from NAME_fuzzer.cpp, linked to WENDRAKE_FUZZ_LIBS_NAME,
# and has its corpus in corpus/NAME. Used by the fuzzers and by the test suite's corpus replays.
set(WENDRAKE_FUZZ_TARGETS mpeg_length registry_export id3v1 decode_run wav_encode flac_read opus_read id3v2_prescan cue_sheet)
set(WENDRAKE_FUZZ_LIBS_mpeg_length wendrake_core)
set(WENDRAKE_FUZZ_LIBS_registry_export wendrake_core)
set(WENDRAKE_FUZZ_LIBS_id3v1 wendrake_core)
set(WENDRAKE_FUZZ_LIBS_decode_run wendrake_core)
set(WENDRAKE_FUZZ_LIBS_wav_encode wendrake_core)
set(WENDRAKE_FUZZ_LIBS_flac_read wendrake_core)
set(WENDRAKE_FUZZ_LIBS_opus_read wendrake_core)
set(WENDRAKE_FUZZ_LIBS_id3v2_prescan wendrake_core)
set(WENDRAKE_FUZZ_LIBS_cue_sheet wendrake_core)
