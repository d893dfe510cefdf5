#pragma once

namespace app {

class ApplicationThemeDelegate;

// Hands out the process-wide theme (a KivanoTheme), made on the first call and kept until the end.
class ApplicationThemeManager {
 public:
  static ApplicationThemeDelegate& sharedTheme();
};

}  // namespace app
