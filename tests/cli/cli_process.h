#pragma once

#include <QByteArray>
#include <QStringList>

// Runs the built wendrake-cli as a process.

struct CliResult {
    int exitCode = -1;  // -1 when it did not end normally within a minute
    QByteArray out;
    QByteArray err;
};

/// Runs the tool with args, input on its standard input (closed after it).
CliResult Cli(const QStringList& args, const QByteArray& input = {});
