// Shows the busy cursor for the lifetime of the object and puts back the one
// in force before. Does nothing where no GUI application runs (the
// command-line tool).
#pragma once

namespace texmill {

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool active_ = false;
};

}  // namespace texmill
