/*
 * Drives an MP3 decoder step by step over a stretch of a file until the stream ends or something
 * stops it. When the decoder asks for input, a block is filled from the prefix and then the file,
 * the file's bytes pass through the rate scanner, and the block is fed. When it has output, the
 * samples go to the sink, which is also asked before each step whether to go on.
 */
#include "core/audio/decode_range.h"

#include "core/mpeg/stream_start.h"
#include "core/audio/mp3_decoder.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace decode_range {

Outcome DecodeRange(platform::Mp3Decoder& decoder, const Range& range, stream_start::RateChangeScanner& rates,
                    Sink& sink)
{
    std::vector<uint8_t> input(platform::Mp3Decoder::kInputBytes);
    const auto wanted = qint64(input.size());
    qsizetype prefixFed = 0;
    qint64 received = 0;
    // A stream the decoder cannot go on with ends the decoding; what came before it is kept.
    const auto broken = [&](const QString& reason) {
        const QByteArray why = reason.toUtf8();
        sink.Diagnose(why.constData());
        sink.Diagnose(QByteArray("Unrecoverable error ").append(why).constData());
        sink.Take(decoder.Pcm());
        return Outcome{End::Broken, reason};
    };
    for (;;) {
        if (!sink.Go())
            return {End::Stopped, {}};
        const auto step = decoder.Next();
        if (!step)
            return broken(step.Reason());
        switch (*step) {
        case platform::Mp3Decoder::Step::NeedInput: {
            const auto fromPrefix = std::min<qint64>(range.prefix.size() - prefixFed, wanted);
            std::memcpy(input.data(), range.prefix.constData() + prefixFed, size_t(fromPrefix));
            prefixFed += qsizetype(fromPrefix);
            const qint64 read = range.in.read(reinterpret_cast<char*>(input.data()) + fromPrefix,
                                              std::min(wanted - fromPrefix, range.bytes - received));
            if (read < 0)
                return {End::ReadFailed, range.in.errorString()};
            received += read;
            sink.Read(received);
            rates.Feed(reinterpret_cast<const char*>(input.data()) + fromPrefix, read);
            // Checked before the block is fed, so the decoder gets nothing of the block in which
            // the change was found.
            if (rates.Change())
                return {End::RateChanged, {}};
            // A block that is not full marks the end of the input. With no prefix and a range
            // exactly one block long, the first block is full, so the next request reads 0 bytes
            // and feeds an empty last block.
            const bool last = fromPrefix + read < wanted;
            if (!last)
                sink.Diagnose("Fill buffer full.");
            else if (received < range.bytes)
                return {End::Shorter, {}};
            if (const auto fed = decoder.Feed(input.data(), size_t(fromPrefix + read), last); !fed)
                return broken(fed.Reason());
            break;
        }
        case platform::Mp3Decoder::Step::Output:
            if (!sink.Take(decoder.Pcm()))
                return {End::SinkFailed, {}};
            break;
        case platform::Mp3Decoder::Step::End:
            if (!sink.Take(decoder.Pcm()))
                return {End::SinkFailed, {}};
            return {End::Done, {}};
        }
    }
}

}  // namespace decode_range
