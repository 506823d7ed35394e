#pragma once

#include <QString>

#include <cstdint>
#include <optional>

/// The one error type of the MPEG analysis, thrown and caught by value.
class MpaException {
public:
    enum ErrorID : int32_t {
        ErrOpenFile = 0,
        ErrSetPosition = 1,
        ErrReadFile = 2,
        EndOfBuffer = 3,
        NoVBRHeader = 4,
        IncompleteVBRHeader = 5,
        NoFrameInTolerance = 6,
        NoFrame = 7,
        HeaderCorrupt = 8,
        FreeBitrate = 9,
        IncompatibleHeader = 10,
        CorruptLyricsTag = 11,
    };

    /// systemText is what the system said about the failure; it is shown when appendSystemText
    /// is set.
    explicit MpaException(ErrorID error, std::optional<QString> fileName = std::nullopt,
                           std::optional<QString> functionName = std::nullopt, bool appendSystemText = false,
                           QString systemText = {});

    ErrorID GetErrorID() const { return m_error; }
    const std::optional<QString>& FileName() const { return m_fileName; }
    void SetFileName(const QString& name) { m_fileName = name; }

    /// The message of an error code, "" for a code outside the table.
    static QString Message(int32_t error);
    /// The report: "function: ", "'file'\n", the message, and "\n" with the system's text.
    QString GetErrorText() const;
    /// The same report on one line, its parts apart by spaces (the file's name as it is).
    QString GetErrorLine() const;
    /// The caption under which a report of the analysis is shown to the user.
    static QString ReportCaption() { return QStringLiteral("MPAFile Error"); }

private:
    QString Text(QLatin1Char separator) const;

    ErrorID m_error;
    bool m_appendSystemText;
    std::optional<QString> m_functionName;
    std::optional<QString> m_fileName;
    QString m_systemText;
};
