#include "ui/main/main_window.h"

#include "ui/main/path_opener.h"

#include "ui/main/desktop_notifier.h"
#include "ui/main/mpris_player.h"

#include "core/batch/batch_model.h"
#include "core/io/log.h"
#include "core/settings/settings.h"
#include "ui/main/input_list_model.h"
#include "ui/main/module_path.h"
#include "ui/main/output_list_model.h"
#include "ui/main/path_opener.h"
#include "core/io/messagebox.h"
#include "core/io/shell.h"
#include "ui/main/qt_services.h"
#include "ui/skin/announcer.h"
#include "ui/skin/meter.h"
#include "ui/skin/plain_text.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/status_line.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_list_view.h"
#include "ui/skin/skin_progress_bar.h"
#include "ui/skin/skin_vertical_scrollbar.h"
#include "ui/main/file_player.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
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
    if (className == QLatin1String(MainWindow::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_icon(GetModuleRelativePath("wendrake.png"))
{
    static const bool accessibleInstalled = (QAccessible::installFactory(MainWindowAccessible), true);
    Q_UNUSED(accessibleInstalled);
    m_desktop = std::make_unique<DesktopNotifier>();
    m_opener = std::make_unique<PathOpener>(*this);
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
    m_titleTimer = new QTimer(this);  // owned by the window, as its child
    m_titleTimer->setObjectName(QStringLiteral("convertedCountTimer"));
    m_titleTimer->setSingleShot(true);
    connect(m_titleTimer, &QTimer::timeout, this, [this] {
        if (!JobRunning())
            setWindowTitle(m_title);
    });
    m_batch = std::make_unique<BatchModel>();
    m_inputModel = std::make_unique<InputListModel>(*m_batch);
    m_outputModel = std::make_unique<OutputListModel>();
    Layout();
    m_player = std::make_unique<FilePlayer>(
        [this](bool run) {
            if (m_playerTimer)
                killTimer(m_playerTimer);
            m_playerTimer = run ? startTimer(kPlayerTimerPeriodMs) : 0;
        },
        [this](const QString& text) { platform::ShowMessage(text, m_title); });
    SetMediaControlsBus(QDBusConnection::sessionBus());
    CreateSettingsKey();
    m_outputOptions = std::make_unique<OutputSettings>();
    LoadOutputOptions(*m_outputOptions);
    LoadEncoderSettings(m_encoderSettings);
    m_title = QStringLiteral("Wendrake");
    setWindowTitle(m_title);

    const QString title = m_title;
    m_batch->SetOverwriteQuestion([title](const QString& target) {
        switch (platform::ShowMessage(QStringLiteral("Do you want to overwrite the file %1?").arg(target), title,
                                      platform::MessageButtons::YesNoAll)) {
        case platform::MessageAnswer::Yes: return OverwriteAnswer::Yes;
        case platform::MessageAnswer::YesToAll: return OverwriteAnswer::YesToAll;
        case platform::MessageAnswer::NoToAll: return OverwriteAnswer::NoToAll;
        default: return OverwriteAnswer::No;
        }
    });
    connect(m_batch.get(), &BatchModel::BatchProgressed, this, &MainWindow::ShowBatchProgress);
    connect(m_batch.get(), &BatchModel::EntryConverted, this, [this](EntryId, const QString& target) {
        m_outputList->scrollTo(m_outputModel->index(m_outputModel->Add(target), 0));
    });
    connect(m_batch.get(), &BatchModel::BatchFinished, this, &MainWindow::OnBatchFinished);
    connect(m_batch.get(), &BatchModel::EntryFailed, this, [this](EntryId id, const QString& reason) {
        if (const BatchEntry* entry = m_batch->Entry(id))
            m_announcer->Announce(QStringLiteral("%1 could not be converted: %2")
                                      .arg(ShownText(QFileInfo(entry->source).fileName()), ShownText(reason)));
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void MainWindow::SetMediaControlsBus(const QDBusConnection& bus)
{
    m_mpris.reset();  // the name is given up before it is taken again
    MprisPlayer::Commands commands;
    commands.play = [this] { OnPlay(); };
    commands.pause = [this] { OnPause(); };
    commands.playPause = [this] { OnPlayPause(); };
    commands.stop = [this] { OnStop(); };
    commands.next = [this] { OnNextFile(); };
    commands.previous = [this] { OnPreviousFile(); };
    commands.raise = [this] { BringToFront(); };
    commands.quit = [this] { close(); };
    commands.positionMs = [this] { return m_player->PositionMs(); };
    m_mpris = std::make_unique<MprisPlayer>(std::move(commands), bus);
    m_mpris->SetControllable(!JobRunning());
    ShowNowPlaying();
}

MainWindow::~MainWindow()
{
    // Gone without closing (the application quit): a batch still running is stopped as on
    // closing, its questions answered No, so that no worker waits for this window as it goes.
    StopForShutdown();
    m_batch->disconnect(this);
}

void MainWindow::Layout()
{
    for (size_t i = 0; i < skin_layout::kButtons.size(); ++i) {
        const auto& place = skin_layout::kButtons[i];
        auto* button = new SkinButton(this);
        button->move(place.x, place.y);
        m_buttons[i] = button;
        ShowButtonFaces(place.id, false);
        const int id = place.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }
    for (const auto& [id, keys] : skin_layout::kShortcuts) {
        // Assistive technology lists a button's shortcut among its actions' keys.
        Button(id)->setShortcut(QKeySequence(QString::fromLatin1(keys), QKeySequence::PortableText));
        connect(Button(id), &SkinButton::ShortcutPressed, this, [this, id = id] {
            if (id == skin_layout::kIdPlay)
                OnPlayPause();
            else
                OnCommand(id);
        });
    }

    m_inputList = new SkinListView(this);
    m_inputList->move(skin_layout::kInputList.topLeft());
    m_inputList->resize(skin_layout::kInputList.size());
    m_inputList->InitSkin(true, GetModuleRelativePath(QStringLiteral("bmp/x1.bmp")), &m_skin);
    m_inputList->setModel(m_inputModel.get());
    // Narrower than the traditional 140/80/70, so that the time column fits the list's width.
    m_inputList->SetColumnWidth(0, 118);
    m_inputList->SetColumnWidth(1, 66);
    m_inputList->SetColumnWidth(2, 51);

    m_outputList = new SkinListView(this);
    m_outputList->move(skin_layout::kOutputList.topLeft());
    m_outputList->resize(skin_layout::kOutputList.size());
    m_outputList->InitSkin(false, GetModuleRelativePath(QStringLiteral("bmp/x2.bmp")), &m_skin);
    m_outputList->setModel(m_outputModel.get());
    m_outputList->SetColumnWidth(0, 170);
    m_outputList->SetColumnWidth(1, 70);
    m_outputList->SetColumnWidth(2, 70);
    connect(m_outputList, &SkinListView::ItemDoubleClicked, this, [this](int) { OnOutputDoubleClick(); });
    m_inputList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_inputList, &QWidget::customContextMenuRequested, this, &MainWindow::ShowInputMenu);
    m_outputList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outputList, &QWidget::customContextMenuRequested, this, &MainWindow::ShowOutputMenu);
    connect(m_inputList, &SkinListView::FilesDropped, this, &MainWindow::OpenFiles);
    for (SkinListView* list : {m_inputList, m_outputList}) {
        connect(list, &SkinListView::DeleteRequested, this, [this, list] {
            if (!JobRunning())  // as the disabled button
                DeleteSelectedEntries(list);
        });
        connect(list, &SkinListView::ItemActivated, this, [this, list](int row) {
            if (!JobRunning())
                PlayEntry(list, row);
        });
    }

    // A list's scroll bar stands beside it as the window's child, so it is named after it.
    const std::pair<SkinListView*, QString> listNames[] = {{m_inputList, QStringLiteral("Files to convert")},
                                                           {m_outputList, QStringLiteral("Converted files")}};
    for (const auto& [list, name] : listNames) {
        list->setAccessibleName(name);
        if (list->ScrollBar())
            list->ScrollBar()->setAccessibleName(name + QStringLiteral(" scroll bar"));
    }

    m_meter = new NeedleGauge(this);
    m_meter->setAccessibleName(QStringLiteral("Conversion progress"));
    m_meter->setGeometry(skin_layout::kMeter);
    m_meter->SetBackground(&m_skin);
    m_meter->SetValue(0.0);

    m_positionBar = new SkinProgressBar(this);
    m_positionBar->setAccessibleName(QStringLiteral("Play position"));
    m_positionBar->setAccessibleDescription(QStringLiteral("Stopped"));
    m_positionBar->setGeometry(skin_layout::kPositionBar);
    m_positionBar->SetBackground(&m_skin);
    m_positionBar->SetRange(0, 100);

    m_statusLine = new SkinStatusLine(this);
    m_statusLine->setGeometry(skin_layout::kStatusLine);
    m_statusLine->SetBackground(&m_skin);
    m_statusLine->SetHint(QStringLiteral("Select files, then WAV \u2192 MP3 or MP3 \u2192 WAV"));
    connect(m_statusLine, &SkinStatusLine::ActionPressed, this, &MainWindow::OnShowResult);

    m_announcer = new SpeechAnnouncer(this);
    SetTabOrder();
}

void MainWindow::SetTabOrder()
{
    using namespace skin_layout;
    // The lamp does nothing: the keyboard passes it by.
    Button(kIdInert)->setFocusPolicy(Qt::NoFocus);
    std::vector<QWidget*> order{m_inputList};
    for (const int id : {kIdAdd, kIdDelete, kIdTagEditor, kIdMp3ToWav, kIdWavToMp3})
        order.push_back(Button(id));
    order.push_back(m_outputList);
    for (const int id : {kIdStop, kIdPrevious, kIdPlay, kIdNext, kIdPause, kIdOptions, kIdWebPageButton, kIdOverviewPage})
        order.push_back(Button(id));
    order.push_back(m_statusLine->Action());  // below the badge; only there while it has a result
    for (const int id : {kIdHelp, kIdMinimize, kIdClose})
        order.push_back(Button(id));
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The keyboard starts where the work does.
    m_inputList->setFocus(Qt::OtherFocusReason);
}

void MainWindow::ShowButtonFaces(int id, bool cancel)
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
        SkinButton* button = m_buttons[i];
        button->SetBitmaps(face(""), face("-2"), place.ownPressedFace ? face("-1") : face(""),
                           cancel ? face("") : face("-3"), &m_skin);
        // What the button is told as follows its face: a conversion button shows Cancel while
        // its batch runs.
        QString name = QString::fromUtf8(cancel ? skin_layout::kCancelName : place.accessibleName);
        QString tooltip = cancel ? name : QString::fromUtf8(place.tooltip);
        // The encode button says the format it makes; its faces stay the skin's.
        if (const Conversion chosen = ChosenConversion(m_encoderSettings);
            !cancel && id == skin_layout::kIdWavToMp3 && chosen != Conversion::ToMp3)
            name = tooltip = QStringLiteral("Convert to %1").arg(FormatName(chosen));
        button->setAccessibleName(name);
        button->setAccessibleDescription(
            QString::fromUtf8(cancel ? skin_layout::kCancelDescription : place.accessibleDescription));
        button->SetTooltipText(tooltip);
        button->update();
    }
}

SkinButton* MainWindow::Button(int id) const
{
    for (size_t i = 0; i < skin_layout::kButtons.size(); ++i)
        if (skin_layout::kButtons[i].id == id)
            return m_buttons[i];
    return nullptr;
}

bool MainWindow::JobRunning() const
{
    return m_batch->Running();
}

bool MainWindow::JobWorkersFinished() const
{
    return m_batch->WorkersFinished();
}

void MainWindow::EnableCommandButtons(bool enable, int except)
{
    using namespace skin_layout;
    for (int id : {kIdMp3ToWav, kIdWavToMp3, kIdAdd, kIdOverviewPage, kIdTagEditor, kIdPause, kIdPlay,
                   kIdPrevious, kIdNext, kIdDelete, kIdOptions, kIdWebPageButton, kIdStop, kIdHelp})
        if (id != except)
            Button(id)->EnableButton(enable);
    if (m_mpris)
        m_mpris->SetControllable(enable);
}

void MainWindow::OnCommand(int id)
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
    case kIdWebPageButton: OnOverviewPage(); break;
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

void MainWindow::OnOverviewPage()
{
    OpenOnDesktop(QUrl(QStringLiteral(WENDRAKE_OVERVIEW_URL)),
                  QStringLiteral("No web browser could be started to open %1.").arg(WENDRAKE_OVERVIEW_URL));
}

void MainWindow::OnHelpFile()
{
    const QString page = GetModuleRelativePath(QStringLiteral("help.html"));
    OpenOnDesktop(QUrl::fromLocalFile(page),
                  QStringLiteral("No web browser could be started to show the help page %1.").arg(page));
}

void MainWindow::OpenOnDesktop(const QUrl& url, const QString& failure)
{
    if (!platform::OpenUrl(url)) {
        WriteLog(failure);
        platform::ShowMessage(failure, m_title);
    }
}

void MainWindow::OnCloseButton()
{
    close();
}

void MainWindow::OnMinimizeButton()
{
    showMinimized();
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_skin.HasBitmap())
        painter.drawImage(QPoint(0, 0), m_skin.Bitmap(), m_skin.Box());
    else
        painter.fillRect(rect(), palette().window());
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    // A press on the face moves the window, as its caption would.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_playerTimer)
        PlayerTimer();
    QDialog::timerEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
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

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Swallowed here, so that the dialog's own handling never turns it into reject().
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::done(int result)
{
    if (!ConfirmClose())  // ended by a call rather than a close event: asked all the same
        return;
    StopForShutdown();
    QDialog::done(result);
}

bool MainWindow::ConfirmClose()
{
    // A stray Ctrl+Q or click must not throw away a long batch. A termination signal has already
    // set m_closing and is not asked; nor is a batch that Cancel is already stopping.
    if (!JobRunning() || m_closing || m_batch->Cancelled())
        return true;
    return platform::ShowMessage(QStringLiteral("A conversion is running. Stop it and quit?"), m_title,
                                 platform::MessageButtons::YesNo)
           == platform::MessageAnswer::Yes;
}

void MainWindow::OnTerminationSignal()
{
    SuppressQuestionsForShutdown();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != this && widget->isModal() && widget->isVisible())
            widget->close();  // an overwrite question closed answers No
    if (JobRunning()) {
        // Waiting for the batch here could wait for ever: its worker may wait for the answer to a
        // question whose loop runs below us on this stack, and that loop can only end once we
        // return. So the job is only told to stop, and its last message closes the window.
        WriteLog(QStringLiteral("Termination signal: the conversion is canceled, the window closes after it."));
        m_closing = true;
        m_closeWhenJobEnds = true;
        m_batch->Cancel();
        return;
    }
    close();
}

void MainWindow::StopForShutdown()
{
    // A running job stops at its next chunk and the worker ends before the window goes. An
    // overwrite question it may be waiting on is answered No instead of being shown.
    if (JobRunning()) {
        m_closing = true;
        SuppressQuestionsForShutdown();
        m_batch->Cancel();
        // Until the batch's end is handled: nothing of it is left to run on a closed window.
        while (JobRunning())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    if (m_player)
        m_player->Stop();
}
