#pragma once
// End-to-end test support: with the environment variable VANTRIX_TEST_AUTOMATION set to 1
// at start, WebKitWebDriver may drive the program's windows. Off otherwise.
namespace shell {

bool automation_requested();

// Answers the driver's requests for a browsing context with the console window.
void enable_automation();

}  // namespace shell
