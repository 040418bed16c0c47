// A module for the loader's tests that imports a function no loaded image
// defines, so loading it fails as a missing import does.
extern "C" int QrnFunctionNobodyDefines();

extern "C" int ImportModAnswer() { return QrnFunctionNobodyDefines(); }
