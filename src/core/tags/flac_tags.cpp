/*
 * Collects the text fields and pictures of a FLAC file, plain or in an Ogg container, through
 * libFLAC's metadata interface. ReadFlacTags loads the metadata blocks into a chain and walks them
 * once with an iterator, adding comment entries (through TakeComments) and pictures to a single
 * FlacTags. The blocks belong to the chain, so their contents are copied into Qt types before the
 * chain is freed on return.
 */
#include "core/tags/flac_tags.h"

#include <QFile>

#include <FLAC/metadata.h>

#include <cstring>
#include <memory>

namespace platform {

namespace {

struct ChainDeleter {
    void operator()(FLAC__Metadata_Chain* chain) const { FLAC__metadata_chain_delete(chain); }
};
struct IteratorDeleter {
    void operator()(FLAC__Metadata_Iterator* iterator) const { FLAC__metadata_iterator_delete(iterator); }
};

// Repeated fields stay separate pairs in file order, and a second comment block adds to the first
// one's.
void TakeComments(const FLAC__StreamMetadata_VorbisComment& block, FlacTags& tags)
{
    for (FLAC__uint32 i = 0; i < block.num_comments; ++i) {
        // An entry is read by its stored length, not up to a zero byte.
        const QString entry = QString::fromUtf8(reinterpret_cast<const char*>(block.comments[i].entry),
                                                qsizetype(block.comments[i].length));
        const qsizetype equals = entry.indexOf(u'=');
        // Cuts at the first equals sign: "Title=a=b" gives TITLE with the value "a=b". An entry
        // without one (-1) or with an empty name (0) is dropped.
        if (equals > 0)
            tags.comments.emplace_back(entry.left(equals).toUpper(), entry.mid(equals + 1));
    }
}

}  // namespace

Result<FlacTags> ReadFlacTags(const QString& path, bool ogg)
{
    const std::unique_ptr<FLAC__Metadata_Chain, ChainDeleter> chain(FLAC__metadata_chain_new());
    // Declared after the chain, so it is destroyed before the chain it walks.
    const std::unique_ptr<FLAC__Metadata_Iterator, IteratorDeleter> iterator(FLAC__metadata_iterator_new());
    if (!chain || !iterator)
        return Result<FlacTags>::Failed(QStringLiteral("out of memory"));
    const QByteArray name = QFile::encodeName(path);
    if (!(ogg ? FLAC__metadata_chain_read_ogg : FLAC__metadata_chain_read)(chain.get(), name.constData()))
        return Result<FlacTags>::Failed(
            QStringLiteral("its FLAC metadata cannot be read (%1)")
                .arg(QString::fromUtf8(FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain.get())])));
    FlacTags tags;
    FLAC__metadata_iterator_init(iterator.get(), chain.get());
    // The iterator starts on the first block, so that block is handled before the first step; a
    // while loop around next would skip it.
    do {
        const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(iterator.get());
        if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            TakeComments(block->data.vorbis_comment, tags);
        } else if (block->type == FLAC__METADATA_TYPE_PICTURE) {
            const FLAC__StreamMetadata_Picture& p = block->data.picture;
            // libFLAC stores whatever 32 bits the file gives as the type, which the enum does not
            // hold: read them as a number.
            uint32_t type = 0;
            std::memcpy(&type, &p.type, sizeof type);
            tags.pictures.push_back({int(type), QString::fromLatin1(p.mime_type),
                                     QByteArray(reinterpret_cast<const char*>(p.data), qsizetype(p.data_length)),
                                     QString::fromUtf8(reinterpret_cast<const char*>(p.description)),
                                     int(p.width), int(p.height), int(p.depth), int(p.colors)});
        }
    } while (FLAC__metadata_iterator_next(iterator.get()));
    return tags;
}

}  // namespace platform
