#pragma once
// SIGINT and SIGTERM (Ctrl-C, or another program asking the tool to stop),
// and SIGHUP (the terminal closed), held while a command has the card in
// hand, so that it ends its own way: its session closed (the simulated card
// saves what it plays only then), the user told what the card is left
// doing. The handler only counts the signal; the command looks when it can,
// and never calls the library from the handler. SIGPIPE is ignored
// meanwhile: a message to a pipe whose reader has gone fails, the command
// goes on.
namespace vorpel::tool {

class InterruptWatch {
public:
    // Catches the signals from here on, except one the tool was started
    // with ignored (a background job's SIGINT, nohup's SIGHUP): its parent
    // meant that.
    InterruptWatch();
    // Puts back what was there before.
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The first and the latest signal that came, 0 while none has.
    int First() const;
    int Last() const;
    // How many have come: a command that goes on answers each one.
    unsigned Count() const;
};

// "SIGINT", "SIGTERM", "SIGHUP"; "a signal" for any other.
const char* SignalName(int number);

}  // namespace vorpel::tool
