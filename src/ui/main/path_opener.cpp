#include "ui/main/path_opener.h"

#include "core/batch/batch_model.h"
#include "core/settings/output_options.h"
#include "ui/main/folder_listing.h"
#include "ui/main/given_paths.h"
#include "ui/main/input_list_model.h"
#include "core/io/messagebox.h"
#include "ui/main/list_controller.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>

#include <limits>

namespace {

constexpr int kRefreshMs = 250;
constexpr int kTicksBeforeShown = 2;  // a quick folder never flashes a box

}  // namespace

PathOpener::PathOpener(ListController& lists, const OutputSettings& options, QString title, QWidget* window)
    : m_lists(lists), m_options(options), m_title(std::move(title)), m_window(window)
{
    m_progressTimer.setInterval(kRefreshMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &PathOpener::ShowProgress);
}

PathOpener::~PathOpener() = default;

bool PathOpener::Busy() const
{
    return m_listing != nullptr;
}

void PathOpener::Open(const QStringList& paths)
{
    m_waiting.insert(m_waiting.end(), paths.begin(), paths.end());
    if (!m_listing && !m_finishing)
        Continue();
}

void PathOpener::Continue()
{
    while (!m_waiting.empty() && !m_listing) {
        const QString path = std::move(m_waiting.front());
        m_waiting.pop_front();
        const GivenPath given = ExamineGivenPath(path);
        if (given.kind == GivenPath::kFolder) {
            StartListing(path);
        } else if (given.kind == GivenPath::kRefused) {
            m_refused << path + QStringLiteral(": ") + given.reason;
        } else {
            // The files up to the next folder are read together, on the listing's thread.
            std::vector<QString> files{path};
            while (!m_waiting.empty()) {
                const GivenPath next = ExamineGivenPath(m_waiting.front());
                if (next.kind == GivenPath::kFolder)
                    break;
                if (next.kind == GivenPath::kRefused)
                    m_refused << m_waiting.front() + QStringLiteral(": ") + next.reason;
                else
                    files.push_back(m_waiting.front());
                m_waiting.pop_front();
            }
            StartReading(std::move(files));
        }
    }
    if (!m_listing)
        Finish();
}

void PathOpener::StartListing(const QString& folder)
{
    const QString root = QFileInfo(folder).absoluteFilePath();
    // The output folder is never searched: its files are an earlier batch's outputs.
    const OutputSettings& options = m_options;
    const QString outputDir = options.OutputOpt() == kOutputToFolder ? options.OutputPath() : QString();
    Start(std::make_unique<FolderListing>(root, outputDir), QStringLiteral("Listing a folder"));
}

void PathOpener::StartReading(std::vector<QString> files)
{
    Start(std::make_unique<FolderListing>(std::move(files)), QStringLiteral("Reading the files given"));
}

void PathOpener::Start(std::unique_ptr<FolderListing> listing, const QString& boxName)
{
    m_already = 0;
    m_listing = std::move(listing);
    connect(m_listing.get(), &FolderListing::ChunkReady, this, &PathOpener::TakeChunk);
    connect(m_listing.get(), &FolderListing::Finished, this, &PathOpener::ListingFinished);

    m_progress = std::make_unique<QProgressDialog>(m_window);
    m_progress->setWindowTitle(m_title);
    m_progress->setAccessibleName(boxName);
    auto progressText = std::make_unique<QLabel>();
    progressText->setTextFormat(Qt::PlainText);  // a folder's name is never markup
    m_progressText = progressText.get();
    m_progress->setLabel(progressText.release());  // the box owns it
    m_progress->setRange(0, 0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(std::numeric_limits<int>::max());  // shown by ShowProgress
    m_progress->setCancelButtonText(QStringLiteral("Cancel"));
    connect(m_progress.get(), &QProgressDialog::canceled, m_listing.get(), &FolderListing::Cancel);
    m_progressTicks = 0;
    m_progressTimer.start();
    ShowProgress();
    m_listing->Start();
}

void PathOpener::ShowProgress()
{
    if (!m_listing || !m_progress)
        return;
    const QLocale locale = QLocale::system();
    if (m_listing->OfGivenFiles())
        m_progressText->setText(QStringLiteral("Reading the files given\n%1 of %2 read")
                                    .arg(locale.toString(qlonglong(m_listing->FilesFound())),
                                         locale.toString(qlonglong(m_listing->FilesGiven()))));
    else
        m_progressText->setText(QStringLiteral("Listing the audio files of %1\n%2 found in %3 folder(s)")
                                .arg(m_listing->Root(), locale.toString(qlonglong(m_listing->FilesFound())),
                                     locale.toString(qlonglong(m_listing->FoldersSeen()))));
    if (++m_progressTicks > kTicksBeforeShown && !m_progress->isVisible())
        m_progress->show();
}

bool PathOpener::TakeChunk()
{
    std::optional<ListedChunk> chunk = m_listing ? m_listing->TakeChunk() : std::nullopt;
    if (!chunk)
        return false;
    const QString& root = m_listing->Root();
    const bool given = m_listing->OfGivenFiles();
    // A file given by itself is named in the box when it was listed already; a folder's are counted.
    const auto already = [&](const QString& path) {
        if (given)
            m_refused << path + QStringLiteral(": already in the list");
        else
            ++m_already;  // one box for them all, not one each
    };
    int lastRow = -1;
    for (const SearchProblem& problem : chunk->problems)
        m_refused << problem.shownPath + QStringLiteral(": ") + problem.reason;
    for (const SearchProblem& sheet : chunk->unsplit)
        m_unsplit << sheet.shownPath + QStringLiteral(": ") + sheet.reason;
    for (const ListedFile& file : chunk->files) {
        if (!file.tracks.empty()) {
            // An album image's tracks, each a row; it counts as listed when every one was.
            if (const int row = m_lists.InputModel().AddTracks(file.tracks, root); row >= 0)
                lastRow = row;
            else
                already(file.path);
            continue;
        }
        const int row = m_lists.InputModel().AddListed(file.path, root, file.size, file.time);
        if (row < 0) {
            already(file.path);
            continue;
        }
        m_tagErrors << file.tagErrors;
        lastRow = row;
    }
    if (lastRow >= 0) {
        m_lastAdded = m_lists.InputModel().IdAt(lastRow);
        // A new entry below the visible rows would seem lost.
        Q_EMIT m_lists.RowShown(ListSide::Input, lastRow);
    }
    return true;
}

void PathOpener::ListingFinished(bool cancelled)
{
    // Each chunk's signal came before this one; none should be left, but none is lost either.
    while (TakeChunk())
        ;
    const QString root = m_listing->Root();
    if (m_already > 0)
        m_notes << QStringLiteral("%1 file(s) of %2 were already in the list.").arg(m_already).arg(root);
    if (cancelled) {
        // Files given one by one that were not read have each been named by the listing.
        if (!m_listing->OfGivenFiles())
            m_refused << root
                             + QStringLiteral(
                                 ": the listing was cancelled; the files found until then are listed");
        for (const QString& path : m_waiting)
            m_refused << path + QStringLiteral(": not listed, the listing was cancelled");
        m_waiting.clear();
    }
    m_progressTimer.stop();
    m_progress.reset();
    m_progressText = nullptr;
    // This runs in the listing's own signal: it goes once the signal is through. Its thread has
    // ended (Finished is its last word), so the wait in its destructor is short.
    m_listing->disconnect(this);
    m_listing.release()->deleteLater();
    Continue();
}

void PathOpener::Finish()
{
    // The boxes run an event loop, in which more paths may come: they make a command of their own.
    m_finishing = true;
    const QStringList refused = std::exchange(m_refused, {});
    const QStringList unsplit = std::exchange(m_unsplit, {});
    const QStringList tagErrors = std::exchange(m_tagErrors, {});
    const QStringList notes = std::exchange(m_notes, {});
    const EntryId lastAdded = std::exchange(m_lastAdded, 0);
    if (const int row = m_lists.Batch().Row(lastAdded); lastAdded != 0 && row >= 0)
        m_lists.SelectOnly(row);
    for (const QString& note : notes)
        platform::ShowMessage(note, m_title);
    if (!refused.isEmpty())
        platform::ShowMessage(QStringLiteral("Not added:\n%1").arg(platform::ListForMessage(refused)),
                              m_title);
    if (!unsplit.isEmpty())
        platform::ShowMessage(QStringLiteral("Not split into tracks, so the files they name are listed whole:\n%1")
                                  .arg(platform::ListForMessage(unsplit)),
                              m_title);
    ShowTagErrors(tagErrors);
    m_finishing = false;
    if (!m_waiting.empty())
        Continue();
}
