// A second process for the termination tests: plays a file (so that the audio library has
// started), says "playing", and waits for SIGTERM to reach the program's own handling, which
// ends it with status 0.
#include "core/audio/media_player.h"
#include "core/io/termination_signals.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::DeliverTerminationSignals(&app, [] { QCoreApplication::exit(0); });
    platform::MediaPlayer player;
    if (argc < 2) {
        std::fprintf(stderr, "cannot play: no file given\n");
        return 3;
    }
    if (const Result<void> opened = player.Open(QString::fromLocal8Bit(argv[1])); !opened) {
        std::fprintf(stderr, "cannot play: %s\n", qPrintable(opened.Reason()));
        return 3;
    }
    player.Play();
    std::printf("playing\n");
    std::fflush(stdout);
    const int status = app.exec();
    player.Stop();
    return status;
}
