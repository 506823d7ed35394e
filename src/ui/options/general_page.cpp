/*
 * Edits the output settings: where files go, how they are named, what happens around a conversion
 * and how many run at once. SetOutputOptions loads the controls from the settings object and keeps
 * a pointer to it, and WriteBack stores them there again. In between, UpdateEnabling runs as the
 * user edits, greys out what does not apply, checks the naming pattern and tells through Usable
 * whether the page can be accepted.
 */
#include "ui/options/general_page.h"

#include "core/batch/name_pattern.h"
#include "core/settings/output_options.h"
#include "core/io/dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

GeneralOptionsPage::GeneralOptionsPage(QWidget* parent)
    : QWidget(parent), m_same(new QRadioButton(QStringLiteral("Same as input file folder"))),
      m_folder(new QRadioButton(QStringLiteral("Folder"))), m_path(new QLineEdit),
      m_browse(new QPushButton(QStringLiteral("Browse.."))),
      m_open(new QCheckBox(QStringLiteral("Open output folder when all conversions are finished."))),
      m_prompt(new QCheckBox(QStringLiteral("Prompt for overwrite existing files"))),
      m_delete(new QCheckBox(QStringLiteral("Delete original file(s) after conversion"))),
      m_sound(new QCheckBox(QStringLiteral("Play a sound after conversion complete"))),
      m_simultaneous(new QSpinBox), m_nameByTags(new QCheckBox(QStringLiteral("Name files by their tags:"))),
      m_pattern(new QLineEdit), m_patternProblem(new QLabel),
      m_copyCover(new QCheckBox(QStringLiteral("Copy the folder's cover image (cover.jpg, folder.jpg, …)")))
{
    // Does double duty: the placeholder of an empty field, and the text SetOutputOptions fills in
    // when no pattern is stored.
    const QString example = QStringLiteral("{artist}/{album}/{track:02} - {title}");
    m_pattern->setPlaceholderText(example);
    m_pattern->setAccessibleName(QStringLiteral("Naming pattern"));
    m_pattern->setToolTip(QStringLiteral("Fields: {artist}, {albumartist}, {album}, {title}, {track}, {disc}, "
                                         "{year}, {genre}; {track:02} pads to two digits; {albumartist|artist} "
                                         "takes the first with a value, {album|Unknown album} ends in a text; "
                                         "a slash makes a folder. The pattern alone names the path below the "
                                         "output folder. A file without a tag the pattern uses keeps its own "
                                         "name, and its entry says so."));
    m_copyCover->setToolTip(QStringLiteral("Into the converted files' own folder (made by the naming pattern, "
                                           "or a folder's tree kept), never into a folder albums share."));
    m_patternProblem->setWordWrap(true);
    m_patternProblem->setTextFormat(Qt::PlainText);  // it quotes what was typed
    // The text wraps, so its height depends on the label's width; the filter sees each resize and
    // fits the height again.
    m_patternProblem->installEventFilter(this);
    m_patternProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_simultaneous->setRange(setting_values::kSimultaneousJobs.minimum,
                             setting_values::kSimultaneousJobs.maximum);
    // Qt shows this text in place of the range's minimum. The number in it is the worker count
    // that a setting of 0 gives.
    m_simultaneous->setSpecialValueText(QStringLiteral("Automatic (%1)").arg(WorkerCountFor(0)));
    auto* simultaneousLabel = new QLabel(QStringLiteral("Simultaneous conversions"));
    simultaneousLabel->setBuddy(m_simultaneous);
    auto* group = new QGroupBox(QStringLiteral("Output"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_same, 0, 0, 1, 3);
    grid->addWidget(m_folder, 1, 0);
    grid->addWidget(m_path, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    grid->addWidget(m_open, 2, 0, 1, 3);
    grid->addWidget(m_nameByTags, 3, 0);
    grid->addWidget(m_pattern, 3, 1, 1, 2);
    grid->addWidget(m_patternProblem, 4, 1, 1, 2);
    grid->addWidget(m_copyCover, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_prompt);
    layout->addWidget(m_delete);
    layout->addWidget(m_sound);
    layout->addWidget(simultaneousLabel);
    layout->addWidget(m_simultaneous, 0, Qt::AlignLeft);
    layout->addStretch();

    // clicked comes only from the user, so setting these two in code does not update the page;
    // SetOutputOptions therefore calls UpdateEnabling itself.
    connect(m_same, &QRadioButton::clicked, this, &GeneralOptionsPage::UpdateEnabling);
    connect(m_folder, &QRadioButton::clicked, this, &GeneralOptionsPage::UpdateEnabling);
    connect(m_browse, &QPushButton::clicked, this, &GeneralOptionsPage::OnBrowse);
    // These two signals fire on changes made in code as well, so loading settings can run
    // UpdateEnabling with the new tick beside the old pattern.
    connect(m_nameByTags, &QCheckBox::toggled, this, &GeneralOptionsPage::UpdateEnabling);
    connect(m_pattern, &QLineEdit::textChanged, this, &GeneralOptionsPage::UpdateEnabling);
}

void GeneralOptionsPage::SetOutputOptions(OutputSettings* options)
{
    // Not owned: the object must not be null and must live as long as the page may write to it.
    m_options = options;
    m_path->setText(options->OutputPath());
    (options->OutputOpt() != kOutputBesideSource ? m_folder : m_same)->setChecked(true);
    m_open->setChecked(options->OutputOpen() != 0);
    m_sound->setChecked(options->PlaySound() != 0);
    m_delete->setChecked(options->DeleteOriginal() != 0);
    m_prompt->setChecked(options->PromptForOverwrite() != 0);
    // A hand-edited store shows as the nearest number the box offers.
    m_simultaneous->setValue(setting_values::kSimultaneousJobs.Clamped(options->SimultaneousJobs()));
    // No separate switch is stored: an empty pattern means that naming by tags is off.
    m_nameByTags->setChecked(!options->NamePattern().isEmpty());
    m_pattern->setText(options->NamePattern().isEmpty() ? m_pattern->placeholderText() : options->NamePattern());
    m_copyCover->setChecked(options->CopyCover() != 0);
    // Last, when all controls hold their new values, so that the final Usable matches what is
    // shown.
    UpdateEnabling();
}

QWidget* GeneralOptionsPage::FirstControl() const
{
    return m_folder->isChecked() ? m_folder : m_same;
}

void GeneralOptionsPage::UpdateEnabling()
{
    const bool folder = m_folder->isChecked();
    m_open->setEnabled(folder);
    m_path->setEnabled(folder);
    m_browse->setEnabled(folder);
    m_pattern->setEnabled(m_nameByTags->isChecked());
    // With the box unticked the pattern is not checked, so a faulty text left in the greyed field
    // does not block the page. A good pattern must yield an empty reason.
    const QString problem = m_nameByTags->isChecked() ? CheckNamePattern(m_pattern->text()).Reason() : QString();
    // Makes a sentence of the reason: "no such field" would show as "No such field."
    m_patternProblem->setText(problem.isEmpty() ? QString() : problem.left(1).toUpper() + problem.mid(1) + QLatin1Char('.'));
    m_patternProblem->setVisible(!problem.isEmpty());
    FitProblemHeight();
    // Sent on each call, even when the verdict has not changed.
    Q_EMIT Usable(problem.isEmpty());
}

void GeneralOptionsPage::FitProblemHeight()
{
    // Zero lets the row collapse when there is nothing to say.
    const int needed = m_patternProblem->text().isEmpty() ? 0 : m_patternProblem->heightForWidth(m_patternProblem->width());
    // A new minimum can resize the label and lead back here through eventFilter; at the same width
    // the height then matches and the round ends.
    if (needed != m_patternProblem->minimumHeight())
        m_patternProblem->setMinimumHeight(needed);
}

bool GeneralOptionsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_patternProblem && event->type() == QEvent::Resize)
        FitProblemHeight();
    // The event is only observed and goes on to the label.
    return QWidget::eventFilter(watched, event);
}

void GeneralOptionsPage::OnBrowse()
{
    const QString chosen = platform::BrowseForFolder(QStringLiteral("Choose Directory"), m_path->text());
    // Empty means that the dialog was cancelled. Before SetOutputOptions there is nowhere to store
    // a choice.
    if (chosen.isEmpty() || !m_options)
        return;
    // A browsed folder goes into the settings at once, whereas a typed one waits for WriteBack.
    m_options->SetOutputPath(chosen);
    m_path->setText(chosen);
}

void GeneralOptionsPage::WriteBack()
{
    if (!m_options)
        return;
    m_options->SetOutputOpt(m_same->isChecked() ? kOutputBesideSource : kOutputToFolder);
    // Stored even when files go beside their source, so the folder is there again when the user
    // switches back.
    m_options->SetOutputPath(m_path->text());
    m_options->SetOutputOpen(m_open->isChecked());
    m_options->SetPlaySound(m_sound->isChecked());
    m_options->SetDeleteOriginal(m_delete->isChecked());
    m_options->SetPromptForOverwrite(m_prompt->isChecked());
    // A stored number outside the range was clamped on loading, so the clamped one replaces it
    // here.
    m_options->SetSimultaneousJobs(m_simultaneous->value());
    // A pattern that cannot be used is not kept: the sheet said why.
    if (!m_nameByTags->isChecked())
        m_options->SetNamePattern(QString());
    else if (CheckNamePattern(m_pattern->text()))
        m_options->SetNamePattern(m_pattern->text());
    m_options->SetCopyCover(m_copyCover->isChecked());
}
