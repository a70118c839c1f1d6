// Runs while the overlay page is parsed, before any module, so that the native log shows
// whether the page's scripts run at all and which errors stop them.
(function () {
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vantrix;
  function send(msg) {
    try {
      if (!handler) return;
      var sent = handler.postMessage({ kind: 'invoke', cmd: 'dbg_log', args: { msg: String(msg) } });
      if (sent && typeof sent.catch === 'function') sent.catch(function () {});
    } catch (e) {
      /* ignored */
    }
  }
  send('[探针] annotator.html 内联脚本已执行 INTERNALS=' + (handler ? 'true' : 'false') + ' GLOBAL=false');
  window.addEventListener('error', function (e) {
    send('[探针] window.error: ' + (e.message || '') + ' @ ' + (e.filename || '') + ':' + (e.lineno || ''));
  });
  window.addEventListener('unhandledrejection', function (e) {
    var r = e.reason;
    send('[探针] unhandledrejection: ' + ((r && (r.stack || r.message)) || r));
  });
})();
