#pragma once

void ShowDSDConfigureWnd();
