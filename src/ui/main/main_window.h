#pragma once

#include "core/settings/encoder_settings.h"
#include "ui/skin/bitmap_region.h"

#include <QDialog>
#include <QIcon>
#include <QString>

#include <array>
#include <memory>

class ConversionController;
class ListController;
class NeedleGauge;
class OutputSettings;
class PlayerController;
class SkinButton;
class SkinListView;
class SkinProgressBar;
class SkinStatusLine;
class SpeechAnnouncer;

/// The main window: the skinned, frameless dialog that lays out the skin and wires its buttons,
/// keys, both list views, the meter, the position bar and the status line to the controllers
/// that decide: the lists', the player's and the conversions'. It owns the settings records they
/// share. Everything here lives on the UI thread; a batch's workers only receive copies (see
/// BatchModel).
class MainWindow : public QDialog {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    const QString& Title() const { return m_title; }
    SkinListView* InputList() const { return m_inputList; }
    SkinListView* OutputList() const { return m_outputList; }
    NeedleGauge* Meter() const { return m_meter; }
    SkinStatusLine* StatusLine() const { return m_statusLine; }
    SkinProgressBar* PositionBar() const { return m_positionBar; }
    /// What a screen reader is told without moving the focus: the end of a batch, each failure.
    SpeechAnnouncer* Announcer() const { return m_announcer; }
    SkinButton* Button(int id) const;
    const BitmapRegion& Skin() const { return m_skin; }
    ListController& Lists() const { return *m_lists; }
    PlayerController& Players() const { return *m_players; }
    ConversionController& Conversions() const { return *m_conversions; }

    /// Disables or re-enables every command button but close, minimise, 114 and except.
    void EnableCommandButtons(bool enable, int except = 0);
    /// A button's command, by its id.
    void OnCommand(int id);
    /// Shows the window above the others (another instance handed it files).
    void BringToFront();
    /// A logout or kill: open questions are answered No and closed with the other modal
    /// windows, a running batch is cancelled, and the window closes as its close button does —
    /// once the batch has ended, since a question's loop may still be on the stack below.
    void OnTerminationSignal();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    /// Escape is not a way out: it once ended the program and lost the list (Ctrl+Q closes).
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void Layout();
    /// What the controllers tell, shown on the window's controls.
    void ConnectControllers();
    /// Tab and Shift+Tab follow the layout: the input list, its buttons, the output list, the
    /// player, the window's buttons.
    void SetTabOrder();
    /// The conversion button's faces: its own, or Cancel while its batch runs.
    void ShowButtonFaces(int id, bool cancel);

    QString m_title;
    QIcon m_icon;
    std::array<SkinButton*, 17> m_buttons{};  // children, in the order of their ids' table
    SkinProgressBar* m_positionBar = nullptr;
    BitmapRegion m_skin;
    NeedleGauge* m_meter = nullptr;
    SkinStatusLine* m_statusLine = nullptr;
    SpeechAnnouncer* m_announcer = nullptr;  // child
    SkinListView* m_outputList = nullptr;
    SkinListView* m_inputList = nullptr;
    std::unique_ptr<OutputSettings> m_outputOptions;
    EncoderSettings m_encoderSettings;
    // Each controller uses those before it; they go before the views that show their models.
    std::unique_ptr<ListController> m_lists;
    std::unique_ptr<PlayerController> m_players;
    std::unique_ptr<ConversionController> m_conversions;
    int m_jobButton = 0;  // the command that started the running batch
};
