// The stop signals in the Qt face: each ends the event loop from the GUI
// thread, whichever thread the signal lands on, and a message box's loop
// with it (tests/stop/stop-on-signal.sh ends the real program so).

#include "QtPanel.h"
#include "SignalQuit.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

namespace {

// A loop that no signal ends is ended after five seconds, its boxes with
// it, with 1.
void EndAfterFiveSeconds(QObject* context) {
    QTimer::singleShot(5000, context, [] { QCoreApplication::exit(1); });
}

using Handler = void (*)(int);

Handler HandlerOf(int number) {
    struct sigaction now = {};
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

TEST(SignalQuitTest, EachStopSignalEndsTheEventLoopFromAnyThread) {
    struct Case {
        int number;
        bool otherThread;  // lands on a thread of its own, as kill() may make it
    };
    for (const Case& c : {Case{SIGTERM, false}, Case{SIGINT, true}, Case{SIGHUP, true}}) {
        SCOPED_TRACE(c.number);
        signal(c.number, SIG_DFL);  // whatever the test was started with
        QObject context;
        {
            SignalQuit stop;
            EXPECT_EQ(stop.Received(), 0);
            QTimer::singleShot(0, &context, [&c] {
                if (c.otherThread) {
                    std::thread([&c] { raise(c.number); }).join();
                } else {
                    raise(c.number);
                }
            });
            EndAfterFiveSeconds(&context);
            EXPECT_EQ(stop.Exec(), 0);
            EXPECT_EQ(stop.Received(), c.number);
        }
        // Gone: the signal ends the process again.
        EXPECT_EQ(HandlerOf(c.number), SIG_DFL);
    }
}

TEST(SignalQuitTest, ASignalIgnoredFromTheStartStaysIgnored) {
    // As nohup starts a program.
    signal(SIGHUP, SIG_IGN);
    {
        SignalQuit stop;
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        raise(SIGHUP);
        QCoreApplication::processEvents();
        EXPECT_EQ(stop.Received(), 0);
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    signal(SIGHUP, SIG_DFL);
}

TEST(SignalQuitTest, ASignalEndsAMessageBoxAndThenTheLoop) {
    QtPanel panel;
    QObject context;
    EndAfterFiveSeconds(&context);
    {
        // A box before the loop, as the start-up shows one: it ends, and the
        // loop then ends at once, although the signal was read in the box's.
        SignalQuit stop;
        QTimer::singleShot(50, &context, [] { raise(SIGTERM); });
        panel.ShowMessageBox(PanelHost::BoxIcon::Critical, "title", "before the loop");
        EXPECT_EQ(stop.Received(), SIGTERM);
        EXPECT_EQ(stop.Exec(), 0);
    }
    {
        // A box a handler shows in the loop: it ends, the handler runs to its
        // end, then the loop ends.
        SignalQuit stop;
        bool handlerEnded = false;
        QTimer::singleShot(0, &context, [&panel, &handlerEnded] {
            QTimer::singleShot(50, &panel, [] { raise(SIGINT); });
            panel.ShowMessageBox(PanelHost::BoxIcon::Information, "title", "in the loop");
            handlerEnded = true;
        });
        EXPECT_EQ(stop.Exec(), 0);
        EXPECT_TRUE(handlerEnded);
        EXPECT_EQ(stop.Received(), SIGINT);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
