#include "quillet_dlg.h"

#include "desktop_notifier.h"

#include "engine/batch_job.h"
#include "engine/job_messages.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "file_entry.h"
#include "module_path.h"
#include "platform/messagebox.h"
#include "platform/shell.h"
#include "qt_services.h"
#include "skin/meter.h"
#include "skin/skin_layout.h"
#include "skin/wav_button.h"
#include "skin/wav_list_ctrl.h"
#include "skin/wav_progress_ctrl.h"
#include "skin/wav_verticle_scrollbar.h"
#include "wav_player.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

#include <cstring>
#include <utility>

#ifndef WENDRAKE_OVERVIEW_URL
#define WENDRAKE_OVERVIEW_URL "https://wendrake.app/"
#endif

namespace {

// The window is a dialog only to Qt: its event loop is the program's. Assistive technology is
// told it is the program's window, not a modal dialog in front of one.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(CQuilletDlg::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

CQuilletDlg::CQuilletDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_icon(GetModuleRelativePath("wendrake.png"))
{
    static const bool accessibleInstalled = (QAccessible::installFactory(MainWindowAccessible), true);
    Q_UNUSED(accessibleInstalled);
    std::memset(&m_encoderConfig, 0, sizeof m_encoderConfig);
    m_desktop = std::make_unique<DesktopNotifier>();
    // The window's texts are set at 8 points, as the skin was drawn for.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    // Initialisation, in the order the window has always used.
    setWindowIcon(m_icon);
    InitLog();
    m_skin.Load(GetModuleRelativePath(QStringLiteral("bmp/jm.bmp")));
    if (m_skin.HasBitmap()) {
        setFixedSize(m_skin.Box().size());
        setMask(m_skin.Region());
    } else {
        // Without its skin the window keeps the layout's size and a plain face.
        setFixedSize(skin_layout::kWindowWidth, skin_layout::kWindowHeight);
        WriteLog(QStringLiteral("The skin bmp/jm.bmp could not be loaded"));
    }
    Layout();
    m_player = std::make_unique<CWavPlayer>(
        [this](bool run) {
            if (m_playerTimer)
                killTimer(m_playerTimer);
            m_playerTimer = run ? startTimer(kPlayerTimerPeriodMs) : 0;
        },
        [this](const QString& text) { platform::ShowMessage(text, m_title); });
    CreateSettingsKey();
    m_outputOptions = std::make_unique<COutputOptions>();
    LoadOutputOptions(*m_outputOptions);
    LoadEncoderSettings(m_encoderConfig);
    m_filterIndex = 0;
    m_title = QStringLiteral("Wendrake");
    setWindowTitle(m_title);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

CQuilletDlg::~CQuilletDlg()
{
    // A job still running stops at its next chunk; its events die with this window.
    m_job.reset();
}

void CQuilletDlg::Layout()
{
    for (size_t i = 0; i < skin_layout::kButtons.size(); ++i) {
        const auto& place = skin_layout::kButtons[i];
        auto* button = new CWavButton(this);
        button->move(place.x, place.y);
        m_buttons[i] = button;
        ShowButtonFaces(place.id, false);
        const int id = place.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }

    m_inputList = new CWavListCtrl(this);
    m_inputList->move(skin_layout::kInputList.topLeft());
    m_inputList->resize(skin_layout::kInputList.size());
    m_inputList->InitSkin(true, GetModuleRelativePath(QStringLiteral("bmp/x1.bmp")), &m_skin);
    // Narrower than the traditional 140/80/70, so that the time column fits the list's width.
    m_inputList->InsertColumn(0, QStringLiteral("File Name"), 118);
    m_inputList->InsertColumn(1, QStringLiteral("Size"), 66);
    m_inputList->InsertColumn(2, QStringLiteral("Time"), 51);

    m_outputList = new CWavListCtrl(this);
    m_outputList->move(skin_layout::kOutputList.topLeft());
    m_outputList->resize(skin_layout::kOutputList.size());
    m_outputList->InitSkin(false, GetModuleRelativePath(QStringLiteral("bmp/x2.bmp")), &m_skin);
    m_outputList->InsertColumn(0, QStringLiteral("Output Directory"), 170);
    m_outputList->InsertColumn(1, QStringLiteral("Size"), 70);
    m_outputList->InsertColumn(2, QStringLiteral("Time"), 70);
    connect(m_outputList, &CWavListCtrl::ItemDoubleClicked, this, [this](int) { OnOutputDoubleClick(); });
    m_inputList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_inputList, &QWidget::customContextMenuRequested, this, &CQuilletDlg::ShowInputMenu);
    for (CWavListCtrl* list : {m_inputList, m_outputList}) {
        connect(list, &CWavListCtrl::DeleteRequested, this, [this, list] {
            if (!JobRunning())  // as the disabled button
                DeleteSelectedEntries(list);
        });
        connect(list, &CWavListCtrl::ItemActivated, this, [this, list](int item) {
            if (!JobRunning())
                PlayEntry(list, item);
        });
        list->SetDetailsProvider(EntryDetails);
    }

    // A list's scroll bar stands beside it as the window's child, so it is named after it.
    const std::pair<CWavListCtrl*, QString> listNames[] = {{m_inputList, QStringLiteral("Files to convert")},
                                                           {m_outputList, QStringLiteral("Converted files")}};
    for (const auto& [list, name] : listNames) {
        list->setAccessibleName(name);
        if (list->ScrollBar())
            list->ScrollBar()->setAccessibleName(name + QStringLiteral(" scroll bar"));
    }

    m_meter = new CMeter(this);
    m_meter->setAccessibleName(QStringLiteral("Conversion progress"));
    m_meter->setGeometry(skin_layout::kMeter);
    m_meter->SetBackground(&m_skin);
    m_meter->SetValue(0.0);

    m_positionBar = new CWavProgressCtrl(this);
    m_positionBar->setAccessibleName(QStringLiteral("Play position"));
    m_positionBar->setGeometry(skin_layout::kPositionBar);
    m_positionBar->SetBackground(&m_skin);
    m_positionBar->SetRange(0, 100);
}

void CQuilletDlg::ShowButtonFaces(int id, bool cancel)
{
    for (size_t i = 0; i < skin_layout::kButtons.size(); ++i) {
        const auto& place = skin_layout::kButtons[i];
        if (place.id != id)
            continue;
        // Faces: NAME.bmp, -2 hover, -1 pressed (or the normal one), -3 disabled; a conversion
        // button's Cancel faces are NAME-cancel.bmp and the same suffixes.
        const QString base = QStringLiteral("bmp/") + QString::fromLatin1(place.base)
                             + (cancel ? QStringLiteral("-cancel") : QString());
        auto face = [&base](const char* suffix) {
            return GetModuleRelativePath(base + QLatin1String(suffix) + QStringLiteral(".bmp"));
        };
        CWavButton* button = m_buttons[i];
        button->SetBitmaps(face(""), face("-2"), place.ownPressedFace ? face("-1") : face(""),
                           cancel ? face("") : face("-3"), &m_skin);
        // What the button is told as follows its face: a conversion button shows Cancel while
        // its batch runs.
        const QString name = QString::fromUtf8(cancel ? skin_layout::kCancelName : place.accessibleName);
        button->setAccessibleName(name);
        button->setAccessibleDescription(
            QString::fromUtf8(cancel ? skin_layout::kCancelDescription : place.accessibleDescription));
        button->SetTooltipText(cancel ? name : QString::fromUtf8(place.tooltip));
        button->update();
    }
}

CWavButton* CQuilletDlg::Button(int id) const
{
    for (size_t i = 0; i < skin_layout::kButtons.size(); ++i)
        if (skin_layout::kButtons[i].id == id)
            return m_buttons[i];
    return nullptr;
}

bool CQuilletDlg::JobRunning() const
{
    return m_job != nullptr;
}

bool CQuilletDlg::JobWorkersFinished() const
{
    return m_job && m_job->Finished();
}

void CQuilletDlg::EnableCommandButtons(bool enable)
{
    using namespace skin_layout;
    for (int id : {kIdMp3ToWav, kIdWavToMp3, kIdAdd, kIdOverviewPage, kIdTagEditor, kIdPause, kIdPlay,
                   kIdPrevious, kIdNext, kIdDelete, kIdOptions, kIdUpdate, kIdStop, kIdHelp})
        Button(id)->EnableButton(enable);
}

void CQuilletDlg::OnCommand(int id)
{
    using namespace skin_layout;
    if (JobRunning() && id == m_jobButton) {
        CancelJob();
        return;
    }
    switch (id) {
    case kIdWavToMp3: OnWavToMp3(); break;
    case kIdMp3ToWav: OnMp3ToWav(); break;
    case kIdPlay: OnPlay(); break;
    case kIdStop: OnStop(); break;
    case kIdPause: OnPause(); break;
    case kIdNext: OnNextFile(); break;
    case kIdPrevious: OnPreviousFile(); break;
    case kIdAdd: OnAddFiles(); break;
    case kIdUpdate: OnOverviewPage(); break;
    case kIdDelete: OnDeleteFiles(); break;
    case kIdOptions: OnOptions(); break;
    case kIdTagEditor: OnTagEditor(); break;
    case kIdClose: OnCloseButton(); break;
    case kIdMinimize: OnMinimizeButton(); break;
    case kIdOverviewPage: OnOverviewPage(); break;
    case kIdHelp: OnHelpFile(); break;
    default: break;  // kIdInert does nothing
    }
}

void CQuilletDlg::OnOverviewPage()
{
    OpenOnDesktop(QUrl(QStringLiteral(WENDRAKE_OVERVIEW_URL)),
                  QStringLiteral("No web browser could be started to open %1.").arg(WENDRAKE_OVERVIEW_URL));
}

void CQuilletDlg::OnHelpFile()
{
    const QString page = GetModuleRelativePath(QStringLiteral("help.html"));
    OpenOnDesktop(QUrl::fromLocalFile(page),
                  QStringLiteral("No web browser could be started to show the help page %1.").arg(page));
}

void CQuilletDlg::OpenOnDesktop(const QUrl& url, const QString& failure)
{
    if (!platform::OpenUrl(url)) {
        WriteLog(failure);
        platform::ShowMessage(failure, m_title);
    }
}

void CQuilletDlg::OnCloseButton()
{
    close();
}

void CQuilletDlg::OnMinimizeButton()
{
    showMinimized();
}

bool CQuilletDlg::event(QEvent* event)
{
    switch (int(event->type())) {
    case WM_FILESDROPPED: OnFilesDropped(static_cast<FilesDroppedEvent*>(event)->Count()); return true;
    case WM_JOB_FILE_START: {
        const auto* job = static_cast<JobEvent*>(event);
        OnJobFileStart(job->Row(), job->Kind());
        return true;
    }
    case WM_JOB_PROGRESS: {
        const auto* job = static_cast<JobEvent*>(event);
        OnFileProgress(job->InputRow(), int(job->Percent()));
        return true;
    }
    case WM_JOB_FILE_DONE: OnJobFileDone(*static_cast<JobEvent*>(event)); return true;
    case WM_JOB_FILE_SKIPPED: OnJobFileSkipped(*static_cast<JobEvent*>(event)); return true;
    case WM_JOB_COMPLETE:
        OnJobComplete(*static_cast<JobEvent*>(event));
        if (std::exchange(m_closeWhenJobEnds, false))
            close();
        return true;
    default: return QDialog::event(event);
    }
}

void CQuilletDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_skin.HasBitmap())
        painter.drawImage(QPoint(0, 0), m_skin.Bitmap(), m_skin.Box());
    else
        painter.fillRect(rect(), palette().window());
}

void CQuilletDlg::mousePressEvent(QMouseEvent* event)
{
    // A press on the face moves the window, as its caption would.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

void CQuilletDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_playerTimer)
        PlayerTimer();
    QDialog::timerEvent(event);
}

void CQuilletDlg::closeEvent(QCloseEvent* event)
{
    // Asked here, the question is not asked again by the done() that the close leads to: by
    // then the batch is stopped.
    if (!ConfirmClose()) {
        event->ignore();
        return;
    }
    StopForShutdown();
    QDialog::closeEvent(event);
}

void CQuilletDlg::done(int result)
{
    if (!ConfirmClose())  // Escape ends the dialog without a close event
        return;
    StopForShutdown();
    QDialog::done(result);
}

bool CQuilletDlg::ConfirmClose()
{
    // A stray Escape or click must not throw away a long batch. A termination signal has already
    // set m_closing and is not asked; nor is a batch that Cancel is already stopping.
    if (!m_job || m_closing || m_cancelled)
        return true;
    return platform::ShowMessage(QStringLiteral("A conversion is running. Stop it and quit?"), m_title,
                                 platform::MessageButtons::YesNo)
           == platform::MessageAnswer::Yes;
}

void CQuilletDlg::OnTerminationSignal()
{
    SuppressQuestionsForShutdown();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != this && widget->isModal() && widget->isVisible())
            widget->close();  // an overwrite question closed answers No
    if (m_job) {
        // Waiting for the job here could wait for ever: its worker may wait for the answer to a
        // question whose loop runs below us on this stack, and that loop can only end once we
        // return. So the job is only told to stop, and its last message closes the window.
        WriteLog(QStringLiteral("Termination signal: the conversion is canceled, the window closes after it."));
        m_closing = true;
        m_closeWhenJobEnds = true;
        m_job->Cancel();
        return;
    }
    close();
}

void CQuilletDlg::StopForShutdown()
{
    // A running job stops at its next chunk and the worker ends before the window goes. An
    // overwrite question it may be waiting on is answered No instead of being shown.
    if (m_job) {
        m_closing = true;
        SuppressQuestionsForShutdown();
        m_job->Cancel();
        // The job's last message may arrive meanwhile; its handler ends the job itself.
        while (m_job && !m_job->Finished())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        m_job.reset();
    }
    if (m_player)
        m_player->Stop();
}
