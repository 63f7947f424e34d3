#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

void printStamp(const char* what) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s: %lld ns (label)\n", what,
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

} // namespace

// The start benchmark's yardstick: the least a Qt Widgets program does to
// show a window, one QLabel. It prints the monotonic clock when its window
// is first mapped (its first expose) and when its first frame is painted,
// taken as the app takes them under --print-start-times, and quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window)
        : m_window(window) {
        window->installEventFilter(this);
        // The expose goes to the native window, ahead of every other filter.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            watched == m_window->windowHandle()) {
            printStamp("window mapped");
            qApp->removeEventFilter(this);
            return false;
        }
        if (watched == m_window && event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            printStamp("first frame");
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_done = false;
};

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Hello"));
    label.resize(1100, 760);
    FirstPaint probe(&label);
    label.show();
    return QApplication::exec();
}
