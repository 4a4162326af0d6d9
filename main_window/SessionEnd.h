#pragma once

#include <QObject>
#include <memory>

class EndSignals;
class frmMain;

// Ends the program with the session the way the user ends it by closing the
// window: an end signal (logout, shut-down, a closed terminal, Ctrl+C), the
// session manager's quit, or any other quit of the application runs the
// window's shut-down (the values saved, the browser ended) and ends the event
// loop, even while a dialog is open. When the session manager asks for the
// program's data, the values are saved at once.
class SessionEnd final : public QObject {
    Q_OBJECT
public:
    explicit SessionEnd(frmMain& window);
    ~SessionEnd() override;

private:
    void endNow();

    frmMain& window_;
    std::unique_ptr<EndSignals> signals_;
};
