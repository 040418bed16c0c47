// A module for the loader's tests without a DllMain.
extern "C" int PlainModAnswer() { return 7; }
