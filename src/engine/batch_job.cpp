#include "batch_job.h"

#include "engine/job_messages.h"
#include "engine/log.h"
#include "engine/transcoder.h"
#include "platform/file.h"
#include "platform/output_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <new>
#include <optional>

namespace {

constexpr qsizetype kLoggedErrorLength = 254;

}  // namespace

QString FreeTarget(const QString& target, const std::set<QString>& claimed)
{
    if (!claimed.contains(target))
        return target;
    const QFileInfo info(target);
    const QString stem = QDir(info.path()).filePath(info.completeBaseName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(stem).arg(n) + suffix;
        if (!claimed.contains(candidate) && !QFileInfo::exists(candidate)) {
            WriteLogStrings("%s is written by an earlier file of this batch; writing %s instead", target,
                            candidate);
            return candidate;
        }
    }
}

QString TargetFolder(const QString& source, const COutputOptions& options)
{
    if (options.OutputOpt() != kOutputBesideSource)
        return options.OutputPath();
    const QFileInfo info(source);
    return info.exists() ? info.absolutePath() : QString();
}

QString TargetName(const QString& source, JobKind kind)
{
    const QString name = QFileInfo(source).fileName();
    return name.chopped(4) + (kind == kJobWavToMp3 ? QStringLiteral(".mp3") : QStringLiteral(".wav"));
}

JobRunner::JobRunner(QObject* owner, JobSnapshot snapshot, AskOverwrite askOverwrite)
    : m_owner(owner), m_snapshot(std::move(snapshot)), m_askOverwrite(std::move(askOverwrite))
{
    m_worker = std::thread([this] { Run(); });
}

JobRunner::~JobRunner()
{
    Cancel();
    Join();
}

void JobRunner::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

// The worker: reads only the snapshot, writes only files and the log, talks only by posting.
// A failure, whatever raised it, is that file's alone: the batch goes on with the next one.
void JobRunner::Run()
{
    const JobKind kind = m_snapshot.kind;
    auto post = [this](JobEvent* event) { QCoreApplication::postEvent(m_owner, event); };
    CTranscoder transcoder(m_owner);
    transcoder.SetCancelFlag(&m_cancel);
    int successes = 0;
    std::set<QString> claimed;  // targets of this batch so far
    for (const JobSnapshot::Entry& entry : m_snapshot.entries) {
        if (m_cancel)
            break;
        const QString& source = entry.path;
        if (!m_snapshot.playerFile.isEmpty() && source == m_snapshot.playerFile)
            continue;
        const QString name = QFileInfo(source).fileName();
        if (kind == kJobMp3ToWav) {
            WriteLogStrings("Path finding file name %s", source, QString());
            WriteLogStrings("Getting target file name %s", name, QString());
        }
        const QString folder = TargetFolder(source, m_snapshot.options);
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            errno = 0;
            if (folder.isEmpty() || !QDir().mkdir(folder)) {
                const int error = folder.isEmpty() ? ENOENT : (errno ? errno : EACCES);
                WriteLogStrings("Failed to create path %s %s", folder, QString());
                WriteLogInt("Failed to create path, Error is %d", error);
                post(new JobEvent(WM_JOB_FILE_DONE, 0, kind, QString(), source, false, std::nullopt,
                                  QStringLiteral("the folder %1 cannot be created").arg(folder)));
                continue;
            }
        }
        const QString target = FreeTarget(QDir(folder).filePath(TargetName(source, kind)), claimed);
        claimed.insert(target);
        if (kind == kJobMp3ToWav)
            WriteLogStrings("Convert %s to %s", source, target);
        if (QFileInfo::exists(target) && m_snapshot.options.PromptForOverwrite() != 0
            && (m_cancel || !m_askOverwrite(target)))
            continue;

        post(new JobEvent(WM_JOB_FILE_START, entry.row, kind));
        bool ok = false;
        QString reason;
        try {
            ok = kind == kJobWavToMp3 ? transcoder.EncodeWavToMp3(source, target, m_snapshot.config)
                                      : transcoder.DecodeMp3ToWav(source, target);
            reason = transcoder.LastError();
        } catch (const platform::CFileException& e) {
            reason = e.GetErrorMessage().left(kLoggedErrorLength);
            WriteLog(reason);
        } catch (const std::bad_alloc&) {
            reason = QStringLiteral("Out of memory");
            WriteLog(reason);
        }
        if (m_cancel && !ok)
            break;  // stopped, not failed
        std::optional<platform::FileIdentity> written;
        if (ok) {
            ++successes;
            written = platform::IdentityOf(target);
        }
        post(new JobEvent(WM_JOB_FILE_DONE, 0, kind, target, source, ok, written, reason));
    }
    post(new JobEvent(WM_JOB_COMPLETE, successes, kind));
    m_finished = true;
}
