#pragma once

#include "core/batch/batch_runner.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

/// The items of a batch of many files, held compactly until their runs take them: each folder's
/// path and target folders once, each file by its name and conversion in a few bytes more, so
/// that a batch of 10,000 files holds about as much as one of 1,000. The item at index i has the
/// id i + 1. Filled on one thread, then read by the batch's workers at once (never changed then).
class ListedItems : public PlanItems {
public:
    /// Lists a source after those listed; a track of an album image is listed as listedAs.
    void Add(const QString& path, Conversion conversion, const QString& targetFolder, const QString& outputFolder,
             std::shared_ptr<const CueTrack> track = {}, const QString& listedAs = {});
    /// Puts the items in the order a batch starts them: MP3s decoded first, then the encodings,
    /// each kind in the order listed; and lets go of what listing needed. Once, before the batch.
    void Order();
    /// Claims every source a target of this batch could be named as (its extension is one the
    /// batch writes, in any case), so that no target replaces a source; a source no target can
    /// be named as needs no claim.
    void ClaimSources(ClaimedFiles& reserved) const;

    size_t Count() const override { return m_records.size(); }
    BatchPlan::Item At(size_t index) const override;
    QString ListedAs(size_t index) const override;
    bool NameShared(const QString& name) const override;

private:
    struct Folder {
        QString prefix;  // the path up to the name, its last slash included
        QString targetFolder;
        QString outputFolder;
    };
    struct Track {
        std::shared_ptr<const CueTrack> track;
        QString listedAs;
    };
    struct Record {
        uint32_t folder = 0;
        uint32_t name = 0;   // where its name starts in m_names
        uint32_t track = 0;  // 0: none; else m_tracks' index + 1
        uint16_t length = 0;
        uint8_t conversion = 0;
    };
    uint32_t FolderOf(QString prefix, const QString& targetFolder, const QString& outputFolder);
    QString PathOf(const Record& record) const;
    static size_t StemDigest(QStringView name);

    std::vector<Folder> m_folders;
    std::vector<Record> m_records;
    std::vector<char16_t> m_names;
    std::vector<Track> m_tracks;
    QHash<QString, uint32_t> m_folderIndex;  // while listing
    std::vector<size_t> m_sharedStems;       // sorted digests of the stems two sources share (Order)
};
