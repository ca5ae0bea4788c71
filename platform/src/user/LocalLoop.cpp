// The input of local loops: a script queued by tests, or a source a display installs.

#include "user/LocalLoop.h"

#include <deque>
#include <mutex>

#include "user/Display.h"
#include "user/WindowModel.h"

using namespace user;

namespace {

// Supplies modal loops with input one step at a time: from an installed source, else from a
// display, else from a queued script. NextLoopInput turns the item it gets into an answer, a
// cancellation or a finished MSG with its target window and coordinates. The source and the script
// share one mutex, which is held only while they are copied or changed.
struct LoopState {
    std::mutex lock;
    std::deque<LOCAL_LOOP_INPUT> script;
    LocalLoopSource source;
};

LoopState& State() {
    static LoopState* state = new LoopState;
    return *state;
}

std::optional<LOCAL_LOOP_INPUT> NextScripted() {
    LoopState& s = State();
    std::lock_guard guard(s.lock);
    if (s.script.empty())
        return std::nullopt;
    // Copied before the pop, which destroys the front element.
    LOCAL_LOOP_INPUT item = s.script.front();
    s.script.pop_front();
    return item;
}

bool IsMouseMessage(UINT message) {
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

} // namespace

void QueueLoopInput(const std::vector<LOCAL_LOOP_INPUT>& items) {
    LoopState& s = State();
    std::lock_guard guard(s.lock);
    s.script.insert(s.script.end(), items.begin(), items.end());
}

void ClearLoopScript() {
    LoopState& s = State();
    std::lock_guard guard(s.lock);
    s.script.clear();
}

size_t GetLoopScriptLength() {
    LoopState& s = State();
    std::lock_guard guard(s.lock);
    return s.script.size();
}

// Hands back the source that was set, so a caller can restore it later; an empty source lets the
// display or the script supply input again.
LocalLoopSource SetLocalLoopSource(LocalLoopSource source) {
    LoopState& s = State();
    std::lock_guard guard(s.lock);
    LocalLoopSource previous = std::move(s.source);
    s.source = std::move(source);
    return previous;
}

LoopStep user::NextLoopInput(const LOCAL_LOOP_REQUEST& request, MSG* msg, INT_PTR* answer) {
    LocalLoopSource source;
    {
        LoopState& s = State();
        std::lock_guard guard(s.lock);
        // Copied so that the source runs after the lock is gone; it may then queue input or
        // replace itself without blocking on this mutex.
        source = s.source;
    }
    std::optional<LOCAL_LOOP_INPUT> item;
    if (source) {
        item = source(request);
    } else if (DisplayTakesLoops()) {
        // A person at a display: a dialog runs its windows' messages, other loops get the
        // display's input as items.
        if (request.kind == LocalLoopKind::Dialog)
            return DisplayDialogStep(msg);
        item = DisplayLoopItem(request);
    } else {
        item = NextScripted();
    }
    if (!item || (!item->isAnswer && item->message == 0))
        return LoopStep::Cancelled;
    if (item->isAnswer) {
        if (answer)
            *answer = item->answer;
        return LoopStep::Answer;
    }
    MSG out{};
    out.message = item->message;
    out.wParam = item->wParam;
    out.time = Now();
    Model& m = Windows();
    if (IsMouseMessage(item->message)) {
        {
            std::lock_guard guard(m.lock);
            m.cursor = item->point;
        }
        out.pt = item->point;
        // Capture wins over the window under the point, and the loop's own window is the last
        // resort.
        HWND target = GetCapture();
        if (!target)
            target = WindowFromPoint(item->point);
        if (!target)
            target = request.window;
        // The wheel's point stays in screen coordinates, as displays deliver it.
        POINT client = item->point;
        if (target && item->message != WM_MOUSEWHEEL)
            ScreenToClient(target, &client);
        out.hwnd = target;
        // Each coordinate keeps its low 16 bits, so a client point of (-1, 5) packs as 0x0005FFFF.
        out.lParam = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
    } else {
        {
            std::lock_guard guard(m.lock);
            // A message without a point reports the model's current pointer position, which
            // earlier mouse items moved.
            out.pt = m.cursor;
        }
        HWND target = GetFocus();
        out.hwnd = target ? target : request.window;
    }
    if (msg)
        *msg = out;
    return LoopStep::Message;
}
