#include "ui/options/options_sheet.h"

#include "ui/options/formats_page.h"
#include "ui/options/general_page.h"
#include "ui/options/mp3_encode_page.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

OptionsSheet::OptionsSheet(const QString& caption, QWidget* parent)
    : QDialog(parent), m_general(new GeneralOptionsPage), m_encode(new Mp3OptionsPage),
      m_formats(new FormatsOptionsPage), m_tabs(new QTabWidget)
{
    setWindowTitle(caption);
    m_tabs->addTab(m_general, QStringLiteral("Output Folder"));
    m_tabs->addTab(m_encode, QStringLiteral("MP3 Encoder"));
    m_tabs->addTab(m_formats, QStringLiteral("Formats"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // OK waits for a page that says what is wrong with it to be put right.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(m_general, &GeneralOptionsPage::Usable, m_ok, &QPushButton::setEnabled);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void OptionsSheet::SetEncoderSettings(const EncoderSettings& settings)
{
    m_settings = settings;
    m_encode->SetEncoderSettings(m_settings);
    m_formats->SetEncoderSettings(m_settings);
}

void OptionsSheet::SetOutputOptions(OutputSettings* options)
{
    m_target = options;
    m_options = *options;
    m_general->SetOutputOptions(&m_options);
    m_encode->SetOutputOptions(&m_options);
}

void OptionsSheet::GetEncoderSettings(EncoderSettings& settings)
{
    m_encode->GetEncoderSettings(m_settings);
    if (m_accepted)
        m_formats->WriteInto(m_settings);
    settings = m_settings;
}

void OptionsSheet::done(int result)
{
    // Writing back on Cancel too once sent originals to the Trash after the user had said no.
    if (result == QDialog::Accepted) {
        m_general->WriteBack();
        m_encode->WriteBack();
        m_accepted = true;
        if (m_target)
            *m_target = m_options;
    }
    QDialog::done(result);
}

void OptionsSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Styles draw a focus frame only once the keyboard has moved the focus, so the sheet opened
    // with it nowhere to be seen.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (!std::exchange(m_focusPlaced, true))
        m_general->FirstControl()->setFocus(Qt::TabFocusReason);
}
