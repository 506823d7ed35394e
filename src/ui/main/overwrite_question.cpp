#include "ui/main/overwrite_question.h"

#include "ui/main/qt_services.h"

#include <QApplication>
#include <QMessageBox>

OverwriteQuestion::OverwriteQuestion(BatchModel& batch, QString caption)
    : m_batch(batch), m_caption(std::move(caption))
{
    m_batch.SetQuestions(this);
}

OverwriteQuestion::~OverwriteQuestion()
{
    m_batch.SetQuestions(nullptr);
    OverwriteWithdrawn();
}

void OverwriteQuestion::AskOverwrite(const OverwriteRequest& request)
{
    OverwriteWithdrawn();  // cannot be open: the batch asks one question at a time
    QMessageBox* box = MakeMessageBox(QStringLiteral("Do you want to overwrite the file %1?").arg(request.target),
                                      m_caption, platform::MessageButtons::YesNoAll,
                                      QApplication::activeWindow())
                           .release();  // deleted once it closes
    box->setAttribute(Qt::WA_DeleteOnClose);
    // As modal as a box of its own loop: nothing else of the program takes input meanwhile.
    box->setWindowModality(Qt::ApplicationModal);
    const EntryId entry = request.entry;
    QObject::connect(box, &QMessageBox::finished, box, [this, box, entry](int result) {
        const platform::MessageAnswer answer = AnswerOf(*box, result);
        m_box = nullptr;
        m_batch.AnswerOverwrite(entry, answer == platform::MessageAnswer::Yes        ? OverwriteAnswer::Yes
                                       : answer == platform::MessageAnswer::YesToAll ? OverwriteAnswer::YesToAll
                                       : answer == platform::MessageAnswer::NoToAll  ? OverwriteAnswer::NoToAll
                                                                                      : OverwriteAnswer::No);
    });
    m_box = box;
    box->show();
}

void OverwriteQuestion::OverwriteWithdrawn()
{
    if (!m_box)
        return;
    QMessageBox* box = m_box;
    m_box = nullptr;
    QObject::disconnect(box, &QMessageBox::finished, nullptr, nullptr);
    delete box;  // at once: a window closing may not run the loop again
}
