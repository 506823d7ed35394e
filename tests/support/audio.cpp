#include "audio.h"

#include "core/audio/mp3_encoder.h"
#include "core/io/output_file.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>

#include <mpg123.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace test {
namespace {

// Writes the low byte first by shifting, whatever the machine's own byte order: 44100, or 0xAC44,
// becomes 44 AC 00 00.
void Le32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
}

void Le16(QByteArray& out, uint16_t v)
{
    out.append(char(v));
    out.append(char(v >> 8));
}

}  // namespace

Pcm Tone(double frequency, int rate, int channels, double seconds, int amplitude)
{
    Pcm pcm{rate, channels, {}};
    // Part of a frame is dropped: 0.5 seconds at 11025 gives 5512 frames.
    const auto frames = int64_t(seconds * rate);
    pcm.samples.reserve(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        // The amplitude must not go above 32767, or the peaks no longer fit 16 bits.
        const auto v = int16_t(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
        // One value goes to every channel, so a stereo tone is the same left and right.
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(v);
    }
    return pcm;
}

QByteArray MakeWav(const Pcm& pcm, const QByteArray& extraChunk)
{
    const QByteArray data(reinterpret_cast<const char*>(pcm.samples.data()),
                          qsizetype(pcm.samples.size() * 2));
    return MakeWavOf(pcm.rate, pcm.channels, kWavePcm, 16, data, extraChunk);
}

// The extra chunk goes in unchanged between the format and the data, so it must bring its own name
// and size. Tag, bits and data are not checked against each other, which lets tests build unusual
// headers.
QByteArray MakeWavOf(int rate, int channels, int formatTag, int bits, const QByteArray& data,
                     const QByteArray& extraChunk)
{
    // Bytes per frame: 2 channels of 16 bits make 4.
    const int blockAlign = channels * bits / 8;
    QByteArray out("RIFF");
    // Counts what follows this field: 4 for "WAVE", 24 for the format chunk and 8 for the data
    // chunk's header. With 1000 data bytes and no extra chunk that is 1036.
    Le32(out, 36 + uint32_t(extraChunk.size()) + uint32_t(data.size()));
    out.append("WAVEfmt ");
    Le32(out, 16);
    Le16(out, uint16_t(formatTag));
    Le16(out, uint16_t(channels));
    Le32(out, uint32_t(rate));
    Le32(out, uint32_t(rate * blockAlign));
    Le16(out, uint16_t(blockAlign));
    Le16(out, uint16_t(bits));
    out.append(extraChunk);
    out.append("data");
    Le32(out, uint32_t(data.size()));
    out.append(data);
    return out;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList TemporaryOutputsIn(const QString& folder)
{
    QStringList left;
    // Hidden files are listed too, so a temporary output cannot escape notice by being hidden.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (platform::IsTemporaryOutputName(name))
            left << name;
    return left;
}

// Returns the names as they were before removal, so a test can check for leftovers and clear them
// in one call.
QStringList TakeTemporaryOutputsIn(const QString& folder)
{
    const QStringList left = TemporaryOutputsIn(folder);
    for (const QString& name : left)
        QFile::remove(QDir(folder).filePath(name));
    return left;
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The directory walk has no fixed order, so sorting lets tests compare with a fixed list.
    files.sort();
    return files;
}

Pcm DecodeMp3(const QString& path)
{
    Pcm pcm;
    mpg123_init();
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    // Gapless decoding cuts off the encoder's delay and padding where the file records them, so
    // lengths can be compared with the source.
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    if (mpg123_open(mh, QFile::encodeName(path).constData()) == MPG123_OK) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(mh, &rate, &channels, &encoding);
        // Clears the accepted formats and then allows just the file's own rate and channels in 16
        // bits, which the int16_t reading below relies on.
        mpg123_format_none(mh);
        mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16);
        pcm.rate = int(rate);
        pcm.channels = channels;
        unsigned char buffer[16384];
        size_t done = 0;
        int ret;
        // The last read can bring samples together with an end or error code. Those are kept
        // first, and the loop is left after.
        while ((ret = mpg123_read(mh, buffer, sizeof buffer, &done)) == MPG123_OK || ret == MPG123_NEW_FORMAT
               || done > 0) {
            const auto* s = reinterpret_cast<const int16_t*>(buffer);
            // The count is in bytes, two to a sample.
            pcm.samples.insert(pcm.samples.end(), s, s + done / 2);
            if (ret != MPG123_OK && ret != MPG123_NEW_FORMAT)
                break;
        }
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    return pcm;
}

bool WriteSoundFile(const QString& path, const Pcm& pcm, SoundFileKind kind)
{
    SF_INFO info{};
    info.samplerate = pcm.rate;
    info.channels = pcm.channels;
    switch (kind) {
    case SoundFileKind::Flac16: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case SoundFileKind::Flac24: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24; break;
    case SoundFileKind::Aiff: info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16; break;
    case SoundFileKind::OggVorbis: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    // Opus takes only certain rates. 48000 is one of them; 44100 makes sf_open fail, and the
    // result is false.
    case SoundFileKind::OggOpus: info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS; break;
    }
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Counts frames, not samples, as does the comparison below.
    const sf_count_t written = sf_writef_short(file, pcm.samples.data(), pcm.Frames());
    // The close comes first in the condition, so it runs even after a short write.
    return sf_close(file) == 0 && written == pcm.Frames();
}

Pcm ReadWav(const QString& path)
{
    Pcm pcm;
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return pcm;
    pcm.rate = info.samplerate;
    pcm.channels = info.channels;
    pcm.samples.resize(size_t(info.frames * info.channels));
    // Shrinks the buffer to what was really read, in case the header promised more frames.
    pcm.samples.resize(size_t(sf_readf_short(f, pcm.samples.data(), info.frames) * info.channels));
    sf_close(f);
    return pcm;
}

double DominantFrequency(const Pcm& pcm, int channel)
{
    // Upward crossings through a band around zero, so that coding noise in silence is no cycle;
    // measured between the first and the last crossing, so that leading silence does not count.
    constexpr int kBand = 1000;
    int64_t first = -1, last = -1, cycles = 0;
    // Set once the signal falls below the band. A rise counts only after that, so ripples near the
    // top of a wave add no cycle, and a signal within 1000 of zero gives 0.
    bool low = false;
    for (int64_t i = 0; i < pcm.Frames(); ++i) {
        const int16_t s = pcm.samples[size_t(i * pcm.channels + channel)];
        if (s < -kBand) {
            low = true;
        } else if (s > kBand && low) {
            low = false;
            if (first < 0)
                first = i;
            else
                ++cycles;
            last = i;
        }
    }
    // Ten crossings 100 samples apart make nine cycles over 900 samples: 9 * 44100 / 900 = 441. A
    // single crossing spans no time and gives 0.
    return cycles > 0 ? double(cycles) * pcm.rate / double(last - first) : 0.0;
}

int MaxAmplitude(const Pcm& pcm)
{
    int peak = 0;
    // Widened to int first, since the absolute value of -32768 does not fit 16 bits.
    for (int16_t s : pcm.samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

Pcm Bursts(double seconds)
{
    constexpr int kRate = 44100;
    Pcm pcm{kRate, 2, {}};
    const auto frames = int64_t(kRate * seconds);
    uint32_t noise = 12345;
    for (int64_t i = 0; i < frames; ++i) {
        const bool burst = i % (kRate / 4) < kRate * 12 / 1000;
        const double bass = 6000 * std::sin(2 * std::numbers::pi * 110 * double(i) / kRate);
        for (int c = 0; c < 2; ++c) {
            noise = noise * 1664525u + 1013904223u;  // the same bursts every time
            const int hiss = burst ? int(noise >> 16) % 16000 - 8000 : 0;
            pcm.samples.push_back(int16_t(bass + hiss));
        }
    }
    return pcm;
}

std::vector<Mp3Frame> Mp3Frames(const QByteArray& mp3)
{
    static constexpr int kRates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int kSampleRates[] = {44100, 48000, 32000};
    const auto* b = reinterpret_cast<const uint8_t*>(mp3.constData());
    qsizetype at = 0;
    if (mp3.size() >= 10 && mp3.startsWith("ID3"))
        at = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
    std::vector<Mp3Frame> frames;
    while (at + 6 <= mp3.size()) {
        const uint8_t* h = b + at;
        const int rateIndex = h[2] >> 4;
        const int sampleRateIndex = (h[2] >> 2) & 3;
        if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA || rateIndex == 0 || rateIndex == 15
            || sampleRateIndex == 3)
            break;
        Mp3Frame frame;
        frame.bitRate = kRates[rateIndex];
        frame.mode = h[3] >> 6;
        const uint8_t* side = h + ((h[1] & 1) ? 4 : 6);  // past the CRC when there is one
        frame.mainDataBegin = side[0] << 1 | side[1] >> 7;
        frames.push_back(frame);
        at += 144000 * frame.bitRate / kSampleRates[sampleRateIndex] + ((h[2] >> 1) & 1);
    }
    return frames;
}

EncoderSettings PlainEncoderSettings()
{
    EncoderSettings settings;
    settings.bitRate = 128;
    settings.maxBitRate = 128;
    settings.mode = platform::ChannelMode::Stereo;
    settings.vbr = 0;
    settings.vbrQuality = 0;
    return settings;
}

bool EncodeToMp3(const Pcm& pcm, const QString& mp3Path, const EncoderSettings& settings)
{
    // Straight through the encoder, independently of the engine's encoding run.
    platform::Mp3EncoderSetup setup;
    setup.mode = settings.mode;
    setup.vbr = settings.vbr != 0;
    setup.vbrQuality = settings.vbrQuality;
    setup.bitRate = int(settings.bitRate);
    setup.maxBitRate = int(settings.maxBitRate);
    setup.crc = settings.crc != 0;
    setup.copyright = settings.copyright != 0;
    setup.original = settings.original != 0;
    setup.privateBit = settings.privateBit != 0;
    setup.inputRate = pcm.rate;
    setup.channels = pcm.channels;
    setup.reservoir = settings.noReservoir == 0;
    setup.infoTag = settings.vbrHeader != 0;
    auto encoder = platform::Mp3Encoder::Open(setup);
    if (!encoder)
        return false;
    QByteArray mp3;
    const size_t chunk = size_t(platform::Mp3Encoder::kChunkFrames) * size_t(pcm.channels);
    for (size_t at = 0; at < pcm.samples.size(); at += chunk) {
        const size_t n = std::min(chunk, pcm.samples.size() - at);
        const auto bytes = encoder->Encode(pcm.samples.data() + at, int64_t(n) / pcm.channels);
        if (!bytes)
            return false;
        mp3.append(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    }
    const auto last = encoder->Finish();
    if (!last)
        return false;
    mp3.append(reinterpret_cast<const char*>(last->data()), qsizetype(last->size()));
    const QByteArray tag = encoder->InfoTag();
    mp3.replace(0, tag.size(), tag);
    return WriteBytes(mp3Path, mp3);
}

std::optional<int> ToolExit(const QString& tool, const QStringList& args)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace test
