// The WebView2 interfaces as the window uses them: every method's position in its object's
// method table (0 QueryInterface, 1 AddRef, 2 Release, then the interface's own methods in
// the order of their published definition, base interfaces first), the identifiers of the
// interfaces asked for by QueryInterface, and the loader's entry. This is the one place that
// knows them.
#pragma once

#include <windows.h>

namespace wv2 {

inline constexpr unsigned QueryInterface = 0;
inline constexpr unsigned AddRef = 1;
inline constexpr unsigned Release = 2;

// ICoreWebView2Environment
inline constexpr unsigned Environment_CreateCoreWebView2Controller = 3;  // HWND, handler*

// ICoreWebView2Controller
inline constexpr unsigned Controller_put_IsVisible = 4;  // BOOL
inline constexpr unsigned Controller_put_Bounds = 6;     // RECT*, a copy by address on x64
inline constexpr unsigned Controller_MoveFocus = 12;     // reason enum
inline constexpr unsigned Controller_add_AcceleratorKeyPressed = 19;  // handler*, token*
inline constexpr unsigned Controller_NotifyParentWindowPositionChanged = 23;
inline constexpr unsigned Controller_Close = 24;
inline constexpr unsigned Controller_get_CoreWebView2 = 25;  // ICoreWebView2**

// ICoreWebView2
inline constexpr unsigned WebView_get_Settings = 3;  // ICoreWebView2Settings**
inline constexpr unsigned WebView_get_Source = 4;    // LPWSTR*
inline constexpr unsigned WebView_Navigate = 5;      // LPCWSTR
inline constexpr unsigned WebView_NavigateToString = 6;       // LPCWSTR
inline constexpr unsigned WebView_add_NavigationCompleted = 15;  // handler*, token*
inline constexpr unsigned WebView_add_ProcessFailed = 25;        // handler*, token*
inline constexpr unsigned WebView_add_ContentLoading = 9;  // handler*, token*
inline constexpr unsigned WebView_AddScriptToExecuteOnDocumentCreated = 27;  // LPCWSTR, handler*
inline constexpr unsigned WebView_ExecuteScript = 29;                        // LPCWSTR, handler*
inline constexpr unsigned WebView_Reload = 31;  // no arguments
inline constexpr unsigned WebView_add_WebMessageReceived = 34;               // handler*, token*
inline constexpr unsigned WebView_add_NewWindowRequested = 44;               // handler*, token*
inline constexpr unsigned WebView_add_WindowCloseRequested = 59;             // handler*, token*

// ICoreWebView2Settings
inline constexpr unsigned Settings_put_IsStatusBarEnabled = 10;    // BOOL
inline constexpr unsigned Settings_put_AreDevToolsEnabled = 12;    // BOOL
inline constexpr unsigned Settings_put_IsZoomControlEnabled = 18;  // BOOL
inline constexpr unsigned Settings_put_IsBuiltInErrorPageEnabled = 20;  // BOOL
// ICoreWebView2Settings2 (runtime 1.0.864.35 and later)
inline constexpr unsigned Settings2_get_UserAgent = 21;  // LPWSTR*
inline constexpr unsigned Settings2_put_UserAgent = 22;  // LPCWSTR
// ICoreWebView2Settings3 (runtime 1.0.864.35 and later)
inline constexpr unsigned Settings3_put_AreBrowserAcceleratorKeysEnabled = 24;  // BOOL

// ICoreWebView2WebMessageReceivedEventArgs
inline constexpr unsigned WebMessageArgs_get_Source = 3;            // LPWSTR*
inline constexpr unsigned WebMessageArgs_get_WebMessageAsJson = 4;  // LPWSTR*

// ICoreWebView2NewWindowRequestedEventArgs
inline constexpr unsigned NewWindowArgs_get_Uri = 3;      // LPWSTR*
inline constexpr unsigned NewWindowArgs_put_Handled = 6;  // BOOL

// ICoreWebView2NavigationCompletedEventArgs
inline constexpr unsigned NavigationArgs_get_IsSuccess = 3;       // BOOL*
inline constexpr unsigned NavigationArgs_get_WebErrorStatus = 4;  // enum*
inline constexpr unsigned WebErrorStatusOperationCanceled = 14;

// ICoreWebView2ProcessFailedEventArgs
inline constexpr unsigned ProcessFailedArgs_get_ProcessFailedKind = 3;  // enum*
inline constexpr unsigned ProcessFailedBrowserExited = 0;
inline constexpr unsigned ProcessFailedRenderExited = 1;
inline constexpr unsigned ProcessFailedRenderUnresponsive = 2;

// ICoreWebView2AcceleratorKeyPressedEventArgs
inline constexpr unsigned AcceleratorArgs_get_KeyEventKind = 3;  // enum*
inline constexpr unsigned AcceleratorArgs_get_VirtualKey = 4;    // UINT*
inline constexpr unsigned AcceleratorArgs_put_Handled = 8;       // BOOL

inline constexpr int MoveFocusProgrammatic = 0;
inline constexpr unsigned KeyEventKindKeyDown = 0;

// {ee9a0f68-f46c-4e32-ac23-ef8cac224d2a}
inline constexpr GUID IID_Settings2 = {
    0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
// {fdb5ab74-af33-4854-84f0-0a631deb5eba}
inline constexpr GUID IID_Settings3 = {
    0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};

// CreateCoreWebView2EnvironmentWithOptions(browser folder, user data folder, options, handler)
using OrtamOlustur = HRESULT(__stdcall*)(const wchar_t*, const wchar_t*, void*, void*);
inline constexpr const char* OrtamOlusturAdi = "CreateCoreWebView2EnvironmentWithOptions";

// The runtime's own entry in "EBWebView\x64\EmbeddedBrowserWebView.dll" of its folder, which the
// loader calls: (look for a running browser of the same data folder, the runtime's kind (0: the
// installed one), user data folder, options, handler).
using OrtamOlusturIc = HRESULT(__stdcall*)(bool, int, const wchar_t*, void*, void*);
inline constexpr const char* OrtamOlusturIcAdi = "CreateWebViewEnvironmentWithOptionsInternal";
// The stable runtime's application identifier, under which EdgeUpdate records it.
inline constexpr const wchar_t* KararliCalismaZamani = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

}  // namespace wv2
