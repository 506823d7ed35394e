#include "core/batch/listed_items.h"

#include "core/batch/targets.h"

#include <algorithm>
#include <array>

namespace {

// The order a batch starts its kinds in.
constexpr std::array kOrder{Conversion::ToWav, Conversion::ToMp3, Conversion::ToFlac, Conversion::ToOpus,
                            Conversion::ToOgg};

int Rank(uint8_t conversion)
{
    return int(std::find(kOrder.begin(), kOrder.end(), Conversion(conversion)) - kOrder.begin());
}

}  // namespace

uint32_t ListedItems::FolderOf(QString prefix, const QString& targetFolder, const QString& outputFolder)
{
    // A folder's files come one after another: the last folder is nearly always theirs.
    if (!m_folders.empty()) {
        const Folder& last = m_folders.back();
        if (last.prefix == prefix && last.targetFolder == targetFolder && last.outputFolder == outputFolder)
            return uint32_t(m_folders.size() - 1);
    }
    const QString key = prefix + QChar(0) + targetFolder + QChar(0) + outputFolder;
    if (const auto it = m_folderIndex.constFind(key); it != m_folderIndex.cend())
        return *it;
    m_folders.push_back({std::move(prefix), targetFolder, outputFolder});
    const auto index = uint32_t(m_folders.size() - 1);
    m_folderIndex.insert(key, index);
    return index;
}

void ListedItems::Add(const QString& path, Conversion conversion, const QString& targetFolder,
                      const QString& outputFolder, std::shared_ptr<const CueTrack> track, const QString& listedAs)
{
    qsizetype cut = path.lastIndexOf(QLatin1Char('/')) + 1;
    if (path.size() - cut > 0xffff)
        cut = path.size();  // no name is this long; the path is then a folder's of its own
    Record record;
    record.folder = FolderOf(path.left(cut), targetFolder, outputFolder);
    record.name = uint32_t(m_names.size());
    record.length = uint16_t(path.size() - cut);
    record.conversion = uint8_t(conversion);
    const QStringView name = QStringView(path).mid(cut);
    m_names.insert(m_names.end(), name.utf16(), name.utf16() + name.size());
    if (track) {
        m_tracks.push_back({std::move(track), listedAs});
        record.track = uint32_t(m_tracks.size());
    }
    m_records.push_back(record);
}

void ListedItems::Order()
{
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const Record& a, const Record& b) { return Rank(a.conversion) < Rank(b.conversion); });
    m_records.shrink_to_fit();
    m_names.shrink_to_fit();
    m_folders.shrink_to_fit();
    m_folderIndex = {};
    // Which targets two sources can want: a digest a source, for a moment; those met twice kept.
    std::vector<size_t> stems;
    stems.reserve(m_records.size());
    for (const Record& record : m_records)
        stems.push_back(StemDigest(QStringView(m_names.data() + record.name, qsizetype(record.length))));
    std::sort(stems.begin(), stems.end());
    for (size_t i = 1; i < stems.size(); ++i)
        if (stems[i] == stems[i - 1] && (m_sharedStems.empty() || m_sharedStems.back() != stems[i]))
            m_sharedStems.push_back(stems[i]);
}

size_t ListedItems::StemDigest(QStringView name)
{
    // The free names a batch gives ("x (2).mp3" beside x.mp3) are what a source "x (2).wav" wants
    // too: a stem counts without its numbers. Two stems that share a digest but not their letters
    // are only claimed needlessly.
    QStringView stem = TargetStem(name);
    for (;;) {
        qsizetype digits = stem.size() - 1;
        while (digits > 0 && stem[digits - 1].isDigit() && stem[digits - 1].unicode() < 128)
            --digits;
        if (!stem.endsWith(QLatin1Char(')')) || digits == stem.size() - 1 || digits < 2
            || !stem.first(digits).endsWith(QLatin1String(" (")))
            break;
        stem = stem.first(digits - 2);
    }
    return qHash(stem.toString().toCaseFolded(), 0);
}

bool ListedItems::NameShared(const QString& name) const
{
    // A track is named by its sheet, not by its image's name: it may want any name at all.
    if (!m_tracks.empty())
        return true;
    return std::binary_search(m_sharedStems.begin(), m_sharedStems.end(), StemDigest(name));
}

QString ListedItems::PathOf(const Record& record) const
{
    const QString& prefix = m_folders[record.folder].prefix;
    QString path;
    path.reserve(prefix.size() + record.length);
    path.append(prefix).append(QStringView(m_names.data() + record.name, qsizetype(record.length)));
    return path;
}

BatchPlan::Item ListedItems::At(size_t index) const
{
    const Record& record = m_records[index];
    const Folder& folder = m_folders[record.folder];
    return {EntryId(index + 1), PathOf(record), Conversion(record.conversion), folder.targetFolder,
            folder.outputFolder, record.track ? m_tracks[record.track - 1].track : nullptr};
}

QString ListedItems::ListedAs(size_t index) const
{
    const Record& record = m_records[index];
    return record.track ? m_tracks[record.track - 1].listedAs : PathOf(record);
}

void ListedItems::ClaimSources(ClaimedFiles& reserved) const
{
    std::vector<QString> written;  // the extensions this batch's targets have
    for (const Conversion conversion : kOrder)
        if (std::any_of(m_records.begin(), m_records.end(),
                        [conversion](const Record& r) { return Conversion(r.conversion) == conversion; }))
            written.push_back(TargetExtension(conversion));
    for (const Record& record : m_records) {
        const QStringView name(m_names.data() + record.name, qsizetype(record.length));
        if (std::any_of(written.begin(), written.end(), [name](const QString& extension) {
                return name.endsWith(extension, Qt::CaseInsensitive);
            }))
            reserved.Claim(PathOf(record));
    }
}
