#pragma once

#include "core/batch/batch_model.h"

#include <QPointer>
#include <QString>

class QMessageBox;

/// Asks the window's user whether a batch replaces an existing target: a box over the active
/// window (as every box of the program), its answer handed back to the batch when it is given;
/// the window goes on meanwhile. A cancel of the batch closes the box unanswered. UI thread only.
class OverwriteQuestion : private BatchQuestions {
public:
    OverwriteQuestion(BatchModel& batch, QString caption);
    ~OverwriteQuestion() override;
    OverwriteQuestion(const OverwriteQuestion&) = delete;
    OverwriteQuestion& operator=(const OverwriteQuestion&) = delete;

private:
    void AskOverwrite(const OverwriteRequest& request) override;
    void OverwriteWithdrawn() override;

    BatchModel& m_batch;
    QString m_caption;
    QPointer<QMessageBox> m_box;  // while a question is open
};
