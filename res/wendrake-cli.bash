# bash completion for wendrake-cli
_wendrake_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="encode decode length info tag convert help"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${words[1]}
    # "--delete-originals=" is split at its "=" into words of their own.
    if [[ $prev == = && ${words[cword-2]} == --delete-originals ]]; then
        COMPREPLY=($(compgen -W "trash permanent" -- "$cur"))
        return
    fi
    case $prev in
        --bitrate | --max-bitrate)
            COMPREPLY=($(compgen -W "32 40 48 56 64 80 96 112 128 160 192 224 256 320" -- "$cur"))
            return ;;
        --mode)
            COMPREPLY=($(compgen -W "stereo joint dual mono" -- "$cur"))
            return ;;
        --vbr-quality)
            COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7 8 9" -- "$cur"))
            return ;;
        --id3v2)
            COMPREPLY=($(compgen -W "3 4" -- "$cur"))
            return ;;
        --title | --artist | --album | --year | --comment | --genre | --track | --jobs | --name)
            return ;;
        --to)
            COMPREPLY=($(compgen -W "mp3 flac opus ogg wav" -- "$cur"))
            return ;;
        --flac-level)
            COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7 8" -- "$cur"))
            return ;;
        --vorbis-quality)
            COMPREPLY=($(compgen -W "-1 0 1 2 3 4 5 6 7 8 9 10" -- "$cur"))
            return ;;
        --opus-bitrate)
            COMPREPLY=($(compgen -W "64 96 128 160 192 256 320" -- "$cur"))
            return ;;
        --output-dir)
            _filedir -d
            return ;;
        --files-from)
            _filedir
            return ;;
    esac

    local options files
    case $command in
        encode)
            options="--bitrate --mode --vbr-quality --max-bitrate --vbr --no-vbr --vbr-header
                     --no-vbr-header --crc --no-crc --copyright --no-copyright --original
                     --no-original --private --no-private --reservoir --no-reservoir --replaygain --no-replaygain
                     --id3v2 --no-tags --quiet --help"
            files='@(wav|WAV|flac|FLAC|aif|AIF|aiff|AIFF|aifc|AIFC|ogg|OGG|oga|OGA|opus|OPUS|mp3|MP3)' ;;
        decode)
            options="--no-tags --verbose --quiet --help"
            files='@(mp3|MP3|wav|WAV)' ;;
        length | info)
            options="--json --help"
            files='@(mp3|MP3|wav|WAV|flac|FLAC|aif|AIF|aiff|AIFF|aifc|AIFC|ogg|OGG|oga|OGA|opus|OPUS)' ;;
        tag)
            options="--title --artist --album --year --comment --genre --track --help"
            files='@(mp3|MP3)' ;;
        convert)
            options="--to --jobs --output-dir --overwrite --delete-originals --delete-originals=permanent
                     --files-from -0 --no-tags --verbose --quiet --name --copy-cover
                     --bitrate --mode --vbr-quality --max-bitrate --vbr --no-vbr --vbr-header
                     --no-vbr-header --crc --no-crc --copyright --no-copyright --original
                     --no-original --private --no-private --reservoir --no-reservoir --replaygain --no-replaygain
                     --id3v2 --flac-level --opus-bitrate --vorbis-quality --reencode --help"
            files='@(mp3|MP3|wav|WAV|flac|FLAC|aif|AIF|aiff|AIFF|aifc|AIFC|ogg|OGG|oga|OGA|opus|OPUS|cue|CUE)' ;;
        help)
            [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "${commands% help}" -- "$cur"))
            return ;;
        *) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _filedir "$files"
    fi
} && complete -F _wendrake_cli wendrake-cli
