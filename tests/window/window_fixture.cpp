#include "window_fixture.h"

#include "engine/log.h"
#include "platform/dialogs.h"
#include "skin/wav_list_ctrl.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QUuid>

namespace test {

WindowFixture::WindowFixture()
{
    m_folder = TestHome() + "/w-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(m_folder);
    platform::InstallOpenFilesHandler([this](const platform::OpenFilesRequest& request) {
        m_lastRequest = request;
        platform::OpenFilesAnswer answer;
        answer.accepted = !m_cancel;
        answer.files = m_files;
        answer.filterIndex = m_filter;
        answer.folder = m_answerFolder;
        return answer;
    });
    dialog = std::make_unique<CQuilletDlg>();
}

WindowFixture::~WindowFixture()
{
    dialog.reset();
    platform::InstallOpenFilesHandler({});
}

void WindowFixture::AnswerOpenFiles(const QStringList& files, int filterIndex, const QString& folder)
{
    m_files = files;
    m_filter = filterIndex;
    m_answerFolder = folder;
    m_cancel = files.isEmpty();
}

QString WindowFixture::Folder() const
{
    return m_folder;
}

QString WindowFixture::WriteWav(const QString& name, double seconds, int rate)
{
    const QString path = m_folder + "/" + name;
    WriteBytes(path, MakeWav(Tone(440, rate, 2, seconds)));
    return path;
}

QString WindowFixture::WriteMp3(const QString& name, double seconds)
{
    const QString path = m_folder + "/" + name;
    EncodeToMp3(Tone(440, 44100, 2, seconds), path, DefaultEncoderConfig());
    QFile::remove(path + ".source.wav");
    return path;
}

qsizetype WindowFixture::LogSize() const
{
    return ReadBytes(LogPath()).size();
}

QByteArray WindowFixture::LogTail(qsizetype from) const
{
    return ReadBytes(LogPath()).mid(from);
}

QStringList EntryPaths(const CWavListCtrl* list)
{
    QStringList paths;
    for (int i = 0; i < list->GetItemCount(); ++i)
        paths << list->GetItemData(i);
    return paths;
}

void UseOwnRuntimeFolder(const QString& name)
{
    const QString runtime = TestHome() + "/" + name;
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

bool WaitForJob(CQuilletDlg& dialog, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (dialog.JobRunning() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return !dialog.JobRunning();
}

}  // namespace test
