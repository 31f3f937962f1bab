// Exports looked up by name by the module tests.
extern "C" {

__attribute__((visibility("default"))) int ConfLibInit() { return 7; }

__attribute__((visibility("default"))) int GetDeviceCount(int base) { return base + 2; }

}
