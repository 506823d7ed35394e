#include "ui/main/main_window.h"

#include "core/io/log.h"
#include "core/settings/output_options.h"
#include "core/settings/settings.h"
#include "ui/main/conversion_controller.h"
#include "ui/main/desktop_open.h"
#include "ui/main/file_table_model.h"
#include "ui/main/list_controller.h"
#include "ui/main/list_menus.h"
#include "ui/main/module_path.h"
#include "ui/main/player_controller.h"
#include "ui/main/qt_services.h"
#include "ui/skin/announcer.h"
#include "ui/skin/meter.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_list_view.h"
#include "ui/skin/skin_progress_bar.h"
#include "ui/skin/skin_vertical_scrollbar.h"
#include "ui/skin/status_line.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QWindow>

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
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      m_title(QStringLiteral("Wendrake")),
      m_icon(GetModuleRelativePath("wendrake.png")),
      m_outputOptions(std::make_unique<OutputSettings>())
{
    static const bool accessibleInstalled = (QAccessible::installFactory(MainWindowAccessible), true);
    Q_UNUSED(accessibleInstalled);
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
    m_lists = std::make_unique<ListController>(m_title, *m_outputOptions, this);
    Layout();
    m_players = std::make_unique<PlayerController>(*m_lists, m_title, this);
    m_players->SetMediaControlsBus(QDBusConnection::sessionBus());
    CreateSettingsKey();
    // Without a settings key (a store that cannot be made) the declared defaults stand.
    *m_outputOptions = LoadOutputOptions().ValueOr(OutputSettings());
    m_encoderSettings = LoadEncoderSettings().ValueOr(EncoderSettings());
    setWindowTitle(m_title);
    m_conversions = std::make_unique<ConversionController>(*m_lists, *m_players, *m_outputOptions,
                                                           m_encoderSettings, m_title, this);
    ConnectControllers();
    // The encode button and the status line name the format the loaded settings choose.
    ShowButtonFaces(skin_layout::kIdWavToMp3, false);
    m_statusLine->SetHint(m_conversions->Hint());

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow()
{
    // Gone without closing (the application quit): a batch still running is stopped as on
    // closing, its questions answered No, so that no worker waits for this window as it goes.
    m_conversions->StopForShutdown();
    m_conversions->disconnect(this);
    m_players->disconnect(this);
    m_lists->disconnect(this);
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
                m_players->PlayPause();
            else
                OnCommand(id);
        });
    }

    m_inputList = new SkinListView(this);
    m_inputList->move(skin_layout::kInputList.topLeft());
    m_inputList->resize(skin_layout::kInputList.size());
    m_inputList->InitSkin(true, GetModuleRelativePath(QStringLiteral("bmp/x1.bmp")), &m_skin);
    m_inputList->setModel(&m_lists->Model(ListSide::Input));
    m_inputList->setSelectionModel(&m_lists->Selection(ListSide::Input));
    // Narrower than the traditional 140/80/70, so that the time column fits the list's width.
    m_inputList->SetColumnWidth(0, 118);
    m_inputList->SetColumnWidth(1, 66);
    m_inputList->SetColumnWidth(2, 51);

    m_outputList = new SkinListView(this);
    m_outputList->move(skin_layout::kOutputList.topLeft());
    m_outputList->resize(skin_layout::kOutputList.size());
    m_outputList->InitSkin(false, GetModuleRelativePath(QStringLiteral("bmp/x2.bmp")), &m_skin);
    m_outputList->setModel(&m_lists->Model(ListSide::Output));
    m_outputList->setSelectionModel(&m_lists->Selection(ListSide::Output));
    m_outputList->SetColumnWidth(0, 170);
    m_outputList->SetColumnWidth(1, 70);
    m_outputList->SetColumnWidth(2, 70);

    // A list's scroll bar stands beside it as the window's child, so it is named after it.
    const std::pair<SkinListView*, QString> listNames[] = {{m_inputList, QStringLiteral("Files to convert")},
                                                           {m_outputList, QStringLiteral("Converted files")}};
    for (const auto& [list, name] : listNames) {
        list->setAccessibleName(name);
        if (list->ScrollBar())
            list->ScrollBar()->setAccessibleName(name + QStringLiteral(" scroll bar"));
        list->setContextMenuPolicy(Qt::CustomContextMenu);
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

    m_announcer = new SpeechAnnouncer(this);
    SetTabOrder();
}

void MainWindow::ConnectControllers()
{
    // The lists.
    connect(m_inputList, &SkinListView::FilesDropped, m_lists.get(), &ListController::OpenFiles);
    connect(m_outputList, &SkinListView::ItemDoubleClicked, m_lists.get(), [this](int) { m_lists->OpenOutputFolder(); });
    connect(m_inputList, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // The list's own right-click handling has already made the entry under the mouse the
        // selection (unless it was selected); the menu acts on the selection as it stands.
        InputMenu(*this)->exec(m_inputList->viewport()->mapToGlobal(position));
    });
    connect(m_outputList, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        OutputMenu(*this)->exec(m_outputList->viewport()->mapToGlobal(position));
    });
    for (const auto& [list, side] : {std::pair{m_inputList, ListSide::Input}, std::pair{m_outputList, ListSide::Output}}) {
        connect(list, &SkinListView::DeleteRequested, this, [this, side = side] {
            if (!m_conversions->Running())  // as the disabled button
                m_lists->DeleteSelected(side);
        });
        connect(list, &SkinListView::ItemActivated, this, [this, side = side](int row) {
            if (!m_conversions->Running())
                m_players->PlayEntry(side, row);
        });
    }
    connect(m_lists.get(), &ListController::RowShown, this, [this](ListSide side, int row) {
        SkinListView* list = side == ListSide::Input ? m_inputList : m_outputList;
        list->scrollTo(list->model()->index(row, 0));
    });

    // The player.
    connect(m_players.get(), &PlayerController::PositionChanged, m_positionBar, &SkinProgressBar::SetPos);
    connect(m_players.get(), &PlayerController::NowPlaying, m_positionBar, &QWidget::setAccessibleDescription);
    connect(m_players.get(), &PlayerController::RaiseRequested, this, &MainWindow::BringToFront);
    connect(m_players.get(), &PlayerController::QuitRequested, this, &QWidget::close);

    // The conversions.
    connect(m_conversions.get(), &ConversionController::Started, this, [this](Conversion conversion) {
        // The button that started the batch stays usable, as its Cancel, and keeps the keyboard's
        // focus if it had it.
        m_jobButton = conversion == Conversion::ToWav ? skin_layout::kIdMp3ToWav : skin_layout::kIdWavToMp3;
        EnableCommandButtons(false, m_jobButton);
        ShowButtonFaces(m_jobButton, true);
        Button(m_jobButton)->EnableButton(true);
    });
    connect(m_conversions.get(), &ConversionController::Ended, this, [this] {
        Button(m_jobButton)->SetInert(false);
        ShowButtonFaces(m_jobButton, false);
        EnableCommandButtons(true);
    });
    connect(m_conversions.get(), &ConversionController::TitleChanged, this, &QWidget::setWindowTitle);
    connect(m_conversions.get(), &ConversionController::ProgressChanged, this,
            [this](int percent, const QString& tip, const QString& status) {
                // The gauge steps in even percents, as it always has.
                m_meter->SetValue(percent >= 0 ? double(percent & ~1) : 0.0);
                m_meter->setToolTip(tip);
                if (percent >= 0)
                    m_statusLine->SetProgress(status, percent);
            });
    connect(m_conversions.get(), &ConversionController::ResultReady, this,
            [this](const QString& text, const QString& action) {
                m_statusLine->SetResult(text, action);
                // A screen reader hears the result in the status line's own words.
                m_announcer->Announce(m_statusLine->State().text);
            });
    connect(m_conversions.get(), &ConversionController::Announced, m_announcer, &SpeechAnnouncer::Announce);
    connect(m_conversions.get(), &ConversionController::EncoderChanged, this, [this](bool formatChanged) {
        // The encode button names the format chosen (a running batch's shows Cancel), and so
        // does the status line's hint while it shows one. A batch's result made in another
        // format than the one now chosen would read as what the button makes: the hint for the
        // new format takes its place, as at start (a running batch's progress stays).
        if (m_conversions->Running())
            return;
        ShowButtonFaces(skin_layout::kIdWavToMp3, false);
        if (m_statusLine->State().hint || formatChanged)
            m_statusLine->SetHint(m_conversions->Hint());
    });
    connect(m_conversions.get(), &ConversionController::CloseWanted, this, &QWidget::close);
    connect(m_statusLine, &SkinStatusLine::ActionPressed, m_conversions.get(), &ConversionController::ShowResult);
}

void MainWindow::SetTabOrder()
{
    using namespace skin_layout;
    // The lamp does nothing: the keyboard passes it by.
    Button(kIdInert)->setFocusPolicy(Qt::NoFocus);
    // As the face reads, top to bottom and left to right: the input list and the arc of its
    // buttons, the conversion buttons below them, the output list and the badge beside it, the
    // player and the status line's Show beside it; then the window's own buttons.
    std::vector<QWidget*> order{m_inputList};
    for (const int id : {kIdAdd, kIdOptions, kIdTagEditor, kIdDelete, kIdWebPageButton, kIdMp3ToWav, kIdWavToMp3})
        order.push_back(Button(id));
    order.push_back(m_outputList);
    for (const int id : {kIdOverviewPage, kIdStop, kIdPrevious, kIdPlay, kIdNext, kIdPause})
        order.push_back(Button(id));
    order.push_back(m_statusLine->Action());  // only there while it has a result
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

void MainWindow::EnableCommandButtons(bool enable, int except)
{
    using namespace skin_layout;
    for (int id : {kIdMp3ToWav, kIdWavToMp3, kIdAdd, kIdOverviewPage, kIdTagEditor, kIdPause, kIdPlay,
                   kIdPrevious, kIdNext, kIdDelete, kIdOptions, kIdWebPageButton, kIdStop, kIdHelp})
        if (id != except)
            Button(id)->EnableButton(enable);
    if (m_players)
        m_players->SetControllable(enable);
}

void MainWindow::OnCommand(int id)
{
    using namespace skin_layout;
    if (m_conversions->Running() && id == m_jobButton) {
        if (m_conversions->Cancel()) {
            // Inert rather than disabled: the keyboard stays on the button that was pressed.
            SkinButton* button = Button(m_jobButton);
            button->SetInert(true);
            button->setAccessibleDescription(QStringLiteral("Stopping the conversion"));
        }
        return;
    }
    switch (id) {
    case kIdWavToMp3: m_conversions->WavToMp3(); break;
    case kIdMp3ToWav: m_conversions->Mp3ToWav(); break;
    case kIdPlay: m_players->Play(); break;
    case kIdStop: m_players->Stop(); break;
    case kIdPause: m_players->Pause(); break;
    case kIdNext: m_players->Next(); break;
    case kIdPrevious: m_players->Previous(); break;
    case kIdAdd: m_lists->AddFiles(); break;
    case kIdDelete: m_lists->DeleteSelection(); break;
    case kIdOptions: m_conversions->EditOptions(); break;
    case kIdTagEditor: m_lists->EditSelectedTags(); break;
    case kIdClose: close(); break;
    case kIdMinimize: showMinimized(); break;
    case kIdWebPageButton:
    case kIdOverviewPage:
        OpenOnDesktop(QUrl(QStringLiteral(WENDRAKE_OVERVIEW_URL)),
                      QStringLiteral("No web browser could be started to open %1.").arg(WENDRAKE_OVERVIEW_URL), m_title);
        break;
    case kIdHelp: {
        const QString page = GetModuleRelativePath(QStringLiteral("help.html"));
        OpenOnDesktop(QUrl::fromLocalFile(page),
                      QStringLiteral("No web browser could be started to show the help page %1.").arg(page), m_title);
        break;
    }
    default: break;  // kIdInert does nothing
    }
}

void MainWindow::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::OnTerminationSignal()
{
    SuppressQuestionsForShutdown();
    // First the batch: its overwrite question is withdrawn, never answered by being closed.
    const bool stopping = m_conversions->StopForTermination();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != this && widget->isModal() && widget->isVisible())
            widget->close();
    if (!stopping)
        close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Asked here, the question is not asked again by the done() that the close leads to: by
    // then the batch is stopped.
    if (!m_conversions->ConfirmClose()) {
        event->ignore();
        return;
    }
    m_conversions->StopForShutdown();
    QDialog::closeEvent(event);
}

void MainWindow::done(int result)
{
    if (!m_conversions->ConfirmClose())  // ended by a call rather than a close event: asked all the same
        return;
    m_conversions->StopForShutdown();
    QDialog::done(result);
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
void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Swallowed here, so that the dialog's own handling never turns it into reject().
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
