/*
 * Carries an error code with optional details and turns them into a report. GetErrorText and
 * GetErrorLine differ only in the separator they hand to Text, which joins the parts in a fixed
 * order and leaves out the absent ones.
 */
#include "core/mpeg/mpa_exception.h"

#include <array>

namespace {

// Indexed by the ErrorID value, so the order must follow the enum and a new code needs its message
// at the same position.
constexpr std::array<const char*, 12> kMessages = {
    "Can't open the file.",
    "Can't set file position.",
    "Can't read from file.",
    "Reached end of buffer.",
    "No VBR Header found.",
    "Incomplete VBR Header.",
    "No subsequent frame found within tolerance range.",
    "No frame found.",
    "HeaderCorrupt",
    "Free Bitrate currently not supported",
    "Incompatible Header",
    "Corrupt Lyrics3 Tag",
};

}  // namespace

MpaException::MpaException(ErrorID error, std::optional<QString> fileName,
                             std::optional<QString> functionName, bool appendSystemText, QString systemText)
    : m_error(error), m_appendSystemText(appendSystemText), m_functionName(std::move(functionName)),
      m_fileName(std::move(fileName)), m_systemText(std::move(systemText))
{
}

QString MpaException::Message(int32_t error)
{
    return error >= 0 && size_t(error) < kMessages.size() ? QString::fromLatin1(kMessages[size_t(error)])
                                                          : QString();
}

QString MpaException::GetErrorText() const
{
    return Text(QLatin1Char('\n'));
}

QString MpaException::GetErrorLine() const
{
    return Text(QLatin1Char(' '));
}

QString MpaException::Text(QLatin1Char separator) const
{
    // With function "Open", file "a.mp3", error 7 and a space as separator, the result is: Open:
    // 'a.mp3' No frame found.
    QString text;
    if (m_functionName)
        text += *m_functionName + QStringLiteral(": ");
    if (m_fileName)
        text += QLatin1Char('\'') + *m_fileName + QLatin1Char('\'') + separator;
    text += Message(m_error);
    if (m_appendSystemText && !m_systemText.isEmpty())
        text += separator + m_systemText;
    return text;
}
