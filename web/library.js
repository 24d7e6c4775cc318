// The page's services for the game's platform layer (src/engine/platform/web).
mergeInto(LibraryManager.library, {
  // SDL's browser audio and timers call these runtime helpers; they come in with the page's services.
  tilvana_share_text__deps: ['$autoResumeAudioContext', '$dynCall'],
  tilvana_share_text: function (title, text) {
    if (!navigator.share) return 0;
    var data = { title: UTF8ToString(title), text: UTF8ToString(text) };
    if (navigator.canShare && !navigator.canShare(data)) return 0;
    Module['lastShare'] = data;
    navigator.share(data).catch(function (e) {
      // A dismissed share sheet is not an error; anything else goes to the clipboard.
      if (e && e.name === 'AbortError') return;
      if (navigator.clipboard) navigator.clipboard.writeText(data.title + '\n' + data.text).catch(function () {});
    });
    return 1;
  },
  tilvana_copy_text: function (text) {
    var value = UTF8ToString(text);
    Module['lastCopy'] = value;
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(value).catch(function (e) {
      console.warn('clipboard refused the text: ' + e);
    });
    return 1;
  },
  tilvana_open_url: function (url) {
    var address = UTF8ToString(url);
    Module['lastOpened'] = address;
    var tab = window.open(address, '_blank', 'noopener');
    return 1;
  },
});
