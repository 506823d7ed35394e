#pragma once

#include <QWidget>

class OutputSettings;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

/// The "Output Folder" page: edits the sheet's copy of the output options.
class GeneralOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit GeneralOptionsPage(QWidget* parent = nullptr);

    /// The record to show and edit (not owned); the controls take its values.
    void SetOutputOptions(OutputSettings* options);
    /// Writes the controls back into the record (the sheet closing by OK).
    void WriteBack();

    /// Where the keyboard starts: the output choice that is checked.
    QWidget* FirstControl() const;
    QRadioButton* SameFolderRadio() const { return m_same; }
    QRadioButton* FolderRadio() const { return m_folder; }
    QLineEdit* PathEdit() const { return m_path; }
    QPushButton* BrowseButton() const { return m_browse; }
    QCheckBox* OpenFolderCheck() const { return m_open; }
    QCheckBox* PromptCheck() const { return m_prompt; }
    QCheckBox* DeleteCheck() const { return m_delete; }
    QCheckBox* SoundCheck() const { return m_sound; }
    /// "Simultaneous conversions": 0 shows as "Automatic (N)", N the processor count.
    QSpinBox* SimultaneousSpin() const { return m_simultaneous; }
    QCheckBox* NameByTagsCheck() const { return m_nameByTags; }
    QLineEdit* PatternEdit() const { return m_pattern; }
    /// Says what is wrong with the pattern typed; empty while it is good.
    QLabel* PatternProblem() const { return m_patternProblem; }
    QCheckBox* CopyCoverCheck() const { return m_copyCover; }

Q_SIGNALS:
    /// Whether what the page shows can be kept as it is (a naming pattern that cannot be used
    /// cannot).
    void Usable(bool usable);

public:
    void OnBrowse();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateEnabling();
    /// Gives the pattern's complaint the height its lines need at its width; a wrapped label is
    /// otherwise given one line's height and clips the rest.
    void FitProblemHeight();

    OutputSettings* m_options = nullptr;
    QRadioButton* m_same;
    QRadioButton* m_folder;
    QLineEdit* m_path;
    QPushButton* m_browse;
    QCheckBox* m_open;
    QCheckBox* m_prompt;
    QCheckBox* m_delete;
    QCheckBox* m_sound;
    QSpinBox* m_simultaneous;
    QCheckBox* m_nameByTags;
    QLineEdit* m_pattern;
    QLabel* m_patternProblem;
    QCheckBox* m_copyCover;
};
