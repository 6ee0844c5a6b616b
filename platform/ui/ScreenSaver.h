#pragma once
// Holds the desktop's screen saver off, through the freedesktop interface org.freedesktop.ScreenSaver on
// the session bus. Without a session bus, or without a service of that name, nothing happens and
// nothing is said: the screen saver then simply stays as the desktop has it.
#include <QObject>

#include <cstdint>
#include <string>

namespace platform {

class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
  public:
    explicit ScreenSaverInhibitor(std::string application, QObject* parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // Asks the service to hold the screen saver off (once; a second call while held does nothing).
    void Inhibit(const std::string& reason);
    // Lets it go again; an Inhibit whose answer is still on its way is given back when it comes.
    void UnInhibit();
    bool Wanted() const { return wanted_; }

  private:
    void Release(std::uint32_t cookie);

    std::string application_;
    bool wanted_ = false;  // the program wants the screen saver held off
    bool pending_ = false; // an Inhibit call waits for its answer
    bool held_ = false;    // cookie_ holds the service's answer
    std::uint32_t cookie_ = 0;
};

} // namespace platform
