#include "shell/page_scripts.hpp"

namespace velomir::shell {

std::string notification_page_script() {
  return R"JS((() => {
  class Notification extends EventTarget {
    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options.body === undefined ? '' : String(options.body);
      this.icon = options.icon;
    }
    static get permission() { return 'granted'; }
    static requestPermission(callback) {
      const answer = Promise.resolve('granted');
      if (typeof callback === 'function') answer.then(callback);
      return answer;
    }
    close() {}
  }
  Object.defineProperty(window, 'Notification', { value: Notification, writable: true, configurable: true });
})();)JS";
}

}  // namespace velomir::shell
