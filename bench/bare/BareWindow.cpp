#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <ctime>

// The start benchmark's yardstick: the least a Qt Widgets program does to
// show a window, one QLabel. It prints the monotonic clock when its first
// frame is painted, as the app does under --print-start-times, and quits.
class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first frame: %lld ns (label)\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool m_done = false;
};

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Hello"));
    label.resize(1100, 760);
    FirstPaint probe;
    label.installEventFilter(&probe);
    label.show();
    return QApplication::exec();
}
