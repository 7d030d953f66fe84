// A library that loads but has none of the runtime's entries: a broken runtime install whose
// "EmbeddedBrowserWebView.dll" is of another version or another program.
extern "C" __declspec(dllexport) int __cdecl bosKitaplik() { return 0; }
