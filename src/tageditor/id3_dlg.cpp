/*
 * Builds the tag form, fills it from the file during construction and writes it back on OK. The
 * genre travels as a number in the tag but as a name in a sorted box, so FillGenreList and accept
 * translate between the two through GenreNames(). The byte read at the start is kept for the case
 * that no name is chosen.
 */
#include "id3_dlg.h"

#include "platform/messagebox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLineEdit* Edit(int maxLength)
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(maxLength);
    return edit;
}

}  // namespace

CID3Dlg::CID3Dlg(const QString& path, const QString& boxCaption, QWidget* parent)
    : QDialog(parent), m_path(path), m_boxCaption(boxCaption), m_title(Edit(30)), m_artist(Edit(30)),
      m_album(Edit(30)), m_year(Edit(4)), m_comment(Edit(30)), m_genre(new QComboBox)
{
    setWindowTitle(QStringLiteral("Music Tag Editor"));
    // Zero digits are allowed, so the year can be left empty.
    m_year->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_year));
    auto* group = new QGroupBox(QStringLiteral("ID3v1"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Title"), m_title);
    form->addRow(QStringLiteral("Artist"), m_artist);
    form->addRow(QStringLiteral("Album"), m_album);
    form->addRow(QStringLiteral("Year"), m_year);
    form->addRow(QStringLiteral("Comments"), m_comment);
    form->addRow(QStringLiteral("Genre"), m_genre);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CID3Dlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    CID3V1Fields fields;
    QString error;
    m_readable = ReadID3V1(fields, path, &error);
    if (!m_readable)
        platform::ShowMessage(QStringLiteral("%1\n%2").arg(path, error), m_boxCaption);
    const ID3V1Texts texts = TextsOf(fields);
    m_title->setText(texts.title);
    m_artist->setText(texts.artist);
    m_album->setText(texts.album);
    m_comment->setText(texts.comment);
    m_year->setText(texts.year);
    // The cast brings the number into 0 to 255, so -1 is kept as 255.
    m_storedGenre = uint8_t(fields.genre);
    FillGenreList(fields.genre);
}

void CID3Dlg::FillGenreList(int g)
{
    m_genre->clear();
    QStringList sorted = GenreNames();
    // Only the copy is sorted: a name's position in GenreNames() is its genre number, and that
    // order must stay.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    m_genre->addItems(sorted);
    m_genre->setCurrentIndex(g >= 0 && g < GenreNames().size() ? int(sorted.indexOf(GenreNames()[g])) : -1);
}

void CID3Dlg::accept()
{
    // Without a chosen genre the stored byte stays.
    const int chosen = m_genre->currentIndex() >= 0 ? int(GenreNames().indexOf(m_genre->currentText())) : -1;
    // A stored 200 has no name, so the box starts without a choice and 200 is written back unless
    // the user picks one.
    const int genre = chosen >= 0 ? chosen : m_storedGenre;
    CID3V1Fields fields;
    QString error;
    // The texts are passed by position: title, artist, album, year, comment.
    if (!WriteID3V1(fields, m_path,
                    {m_title->text(), m_artist->text(), m_album->text(), m_year->text(), m_comment->text()},
                    genre, &error)) {
        platform::ShowMessage(QStringLiteral("%1\n%2").arg(m_path, error), m_boxCaption);
        // Returning before QDialog::accept() keeps the dialog open with what was typed, so the
        // user can try again or cancel.
        return;
    }
    QDialog::accept();
}
