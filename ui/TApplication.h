// The application object: Qt's, plus the program's way with errors. An
// exception that escapes an event handler is shown in an error box and the
// program goes on.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT

  public:
    TApplication(int& argc, char** argv);

    // The error box: the message, an error icon and an OK button.
    static void ShowException(const QString& message);

    // Runs the program's start-up, then the event loop until the window is
    // closed. An exception that escapes the start-up is shown, with no text
    // when it carries none, and ends the program. The result is always 0.
    int Run(const std::function<void()>& startUp);
};

// Runs a handler; an exception that escapes it is shown in the error box, with
// no text when it carries none, and the program goes on. Every handler of the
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
