// The application object: Qt's, plus the program's way with errors.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT

  public:
    TApplication(int& argc, char** argv);

    // The error box: the message, an error icon and an OK button.
    static void ShowException(const QString& message);

    // Runs the start-up, then the event loop until the window is closed; an
    // exception that escapes the start-up is shown and ends it. Always 0.
    int Run(const std::function<void()>& startUp);
};

// Runs a handler and tells whether it ended well; an exception that escapes it
// is shown in the error box, and the program goes on. Every handler of the
// window catches here: Qt lets no exception pass through its own frames.
template <typename Handler>
bool ShowingErrors(Handler&& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        TApplication::ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        TApplication::ShowException(QString());
    }
    return false;
}
