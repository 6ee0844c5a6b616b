#pragma once
// Message boxes (AfxMessageBox / MessageBox): a text or a string id, buttons and an icon in, the
// pressed button out as the Windows answer value. Tests use ScriptedMessageService so nothing blocks.
#include <deque>
#include <string>
#include <vector>

class QWidget;

namespace platform {

class ResourceRegistry;

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageIcon { None, Stop, Question, Exclamation, Information };

// The Windows answer values.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The answer Enter gives: the first button.
int DefaultAnswer(MessageButtons buttons);
// The answer Escape (or closing the box) gives: Cancel, No for Yes/No, OK for a lone OK.
int EscapeAnswer(MessageButtons buttons);

class MessageService {
  public:
    virtual ~MessageService() = default;
    // `text` is UTF-8 and may hold "\r\n"; an empty caption means the program's title.
    virtual int Show(const std::string& text, MessageButtons buttons = MessageButtons::Ok,
                     MessageIcon icon = MessageIcon::None, const std::string& caption = {}) = 0;
    // The text of string `stringId` from the resources in force.
    int Show(int stringId, MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None);

    void SetResources(const ResourceRegistry* resources) { resources_ = resources; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    const std::string& Title() const { return title_; }
    // The resources texts come from: those set, else the program's.
    const ResourceRegistry& Resources() const;

  protected:
    // Show(int) passes its id here before calling Show(text) so a double can record it.
    int pendingStringId_ = -1;

  private:
    const ResourceRegistry* resources_ = nullptr;
    std::string title_;
};

class QtMessageService : public MessageService {
  public:
    explicit QtMessageService(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    int Show(const std::string& text, MessageButtons buttons = MessageButtons::Ok,
             MessageIcon icon = MessageIcon::None, const std::string& caption = {}) override;
    using MessageService::Show;

  private:
    QWidget* parent_;
};

// Records every box and answers from a queue; with the queue empty it answers as Enter would.
class ScriptedMessageService : public MessageService {
  public:
    struct Call {
        std::string text;
        int stringId = -1; // -1 when shown by text
        MessageButtons buttons = MessageButtons::Ok;
        MessageIcon icon = MessageIcon::None;
        std::string caption;
        int answer = 0;
        bool scripted = false; // the answer came from the queue
    };

    void QueueAnswer(int answer) { answers_.push_back(answer); }
    int Show(const std::string& text, MessageButtons buttons = MessageButtons::Ok,
             MessageIcon icon = MessageIcon::None, const std::string& caption = {}) override;
    using MessageService::Show;

    const std::vector<Call>& Calls() const { return calls_; }
    std::size_t PendingAnswers() const { return answers_.size(); }
    void Clear() {
        calls_.clear();
        answers_.clear();
    }

  private:
    std::deque<int> answers_;
    std::vector<Call> calls_;
};

// The program's message service (the Qt one unless a test installs another).
MessageService& AppMessages();
void SetAppMessages(MessageService* service); // nullptr restores the default

} // namespace platform
