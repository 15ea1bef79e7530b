// The HTML editor page: TinyMCE on the page's one text area, with the
// options of the page's query (advanced, fullpage, isAutoP,
// raw_entity_encoding, hide_media, local_drive_button, ftp_button,
// base_url, css_url, macros_names). The program sets and reads the content
// through setEditorHtml and getEditorHtml, hears of the user's changes
// through external.htmlChange (one call after 300 ms without a further
// change), asks hasUntakenChange before it saves (whether the user changed
// the content since it was last set or read, told of yet or not), and
// answers the prompts "selectFileFromFtp" and "uploadBase64Image" with an
// image address.
(function () {
  'use strict';

  function gup(name) {
    var match = new RegExp('[?&]' + name + '=([^&#]*)').exec(window.location.href);
    if (!match)
      return '';
    try {
      return decodeURIComponent(match[1]);
    } catch (e) {
      return unescape(match[1]);
    }
  }

  var advanced = gup('advanced') === 'true';
  var isAutoP = gup('isAutoP') === 'true';
  var hideMedia = gup('hide_media') === 'true';
  var macroNames = gup('macros_names').split(' ').filter(function (n) { return n !== ''; });
  var baseUrl = gup('base_url');
  var cssUrl = gup('css_url');

  var editor = null;
  var pendingHtml = null;
  var changeTimer = null;
  var untakenChange = false;
  var bridge = null;
  var readyTold = false;

  // Once both the editor and the bridge are there, the program may set and
  // read the text.
  function tellReady() {
    if (readyTold || !editor || !bridge)
      return;
    readyTold = true;
    try {
      bridge.editorReady();
    } catch (e) {
    }
  }

  if (typeof qt !== 'undefined' && qt.webChannelTransport && typeof QWebChannel !== 'undefined') {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.external;
      try {
        window.external = bridge;
      } catch (e) {
      }
      tellReady();
    });
  }

  function notifyChange() {
    changeTimer = null;
    try {
      if (bridge)
        bridge.htmlChange();
    } catch (e) {
    }
  }

  function scheduleChange() {
    untakenChange = true;
    if (changeTimer !== null)
      clearTimeout(changeTimer);
    changeTimer = setTimeout(notifyChange, 300);
  }

  function cancelChange() {
    if (changeTimer !== null) {
      clearTimeout(changeTimer);
      changeTimer = null;
    }
  }

  window.setEditorHtml = function (htmlString) {
    if (!editor) {
      pendingHtml = htmlString;
      return;
    }
    editor.setContent(isAutoP ? autop(htmlString) : htmlString);
    editor.undoManager.clear();
    editor.nodeChanged();
    cancelChange();
    untakenChange = false;
  };

  window.getEditorHtml = function () {
    if (!editor)
      return undefined;
    editor.save();
    cancelChange();
    untakenChange = false;
    var html = editor.getContent();
    return isAutoP ? removep(html) : html;
  };

  window.hasUntakenChange = function () {
    return untakenChange;
  };

  function heightOf(selector) {
    var element = document.querySelector(selector);
    return element ? element.offsetHeight : 0;
  }

  function resize() {
    var frame = document.getElementById('html_edit_ifr');
    if (!frame)
      return;
    var height = window.innerHeight - 2;
    if (advanced)
      height -= heightOf('div.mce-top-part') + heightOf('div.mce-statusbar');
    frame.style.height = Math.max(height, 20) + 'px';
  }
  window.addEventListener('resize', resize);

  var options = {
    selector: 'textarea',
    convert_fonts_to_spans: false,
    extended_valid_elements: 'b,i,u',
    formats: {
      bold: { inline: 'b' },
      italic: { inline: 'i' },
      underline: { inline: 'u' }
    },
    menubar: false,
    toolbar: false,
    skin: 'lightgray',
    branding: false,
    theme: 'modern',
    plugins: 'paste',
    relative_urls: false,
    remove_script_host: false,
    convert_urls: false,
    resize: false,
    imagetools_toolbar: 'imageoptions',
    statusbar: advanced,
    init_instance_callback: function (instance) {
      editor = instance;
      if (pendingHtml !== null) {
        var html = pendingHtml;
        pendingHtml = null;
        window.setEditorHtml(html);
      }
      resize();
      instance.on('change input undo redo', scheduleChange);
      tellReady();
    },
    paste_postprocess: function () {
      scheduleChange();
    }
  };
  if (baseUrl !== '')
    options.document_base_url = baseUrl;
  if (cssUrl !== '')
    options.content_css = cssUrl;
  if (gup('raw_entity_encoding') === 'true')
    options.entity_encoding = 'raw';
  if (gup('fullpage') === 'true')
    options.plugins += ' fullpage';

  var contextMenu = '';
  if (advanced) {
    contextMenu = 'link openlink image inserttable | cell row column deletetable';
    options.plugins = 'advlist anchor autolink charmap colorpicker contextmenu directionality emoticons hr image imagetools importcss insertdatetime legacyoutput link lists'
      + (hideMedia ? '' : ' media')
      + ' nonbreaking noneditable pagebreak paste preview print save searchreplace tabfocus table template textcolor textpattern toc visualblocks visualchars wordcount'
      + (gup('fullpage') === 'true' ? ' fullpage' : '');
    options.plugin_preview_width = 700;
    options.plugin_preview_height = 450;
    options.menubar = 'file edit view insert format table help';
    options.toolbar = 'newdocument print preview | undo redo | cut copy paste pastetext | searchreplace | formatselect fontselect fontsizeselect | bold italic underline strikethrough | alignleft aligncenter alignright alignjustify | bullist numlist outdent indent | ltr rtl | forecolor backcolor | removeformat | link unlink | image'
      + (hideMedia ? '' : ' media')
      + ' table | charmap hr insertdatetime | fullpage';
    options.image_advtab = true;
    if (baseUrl !== '')
      options.image_prepend_url = baseUrl;
  }

  if (macroNames.length > 0) {
    contextMenu = contextMenu === '' ? 'kq_macros' : contextMenu + ' | kq_macros';
    if ((' ' + options.plugins + ' ').indexOf(' contextmenu ') < 0)
      options.plugins += ' contextmenu';
    options.setup = function (instance) {
      instance.addMenuItem('kq_macros', {
        text: 'Macros',
        context: 'insert',
        menu: macroNames.map(function (name) {
          if (name === '-')
            return { text: '-', disabled: true };
          return {
            text: name,
            onclick: function () {
              instance.insertContent(name);
            }
          };
        })
      });
    };
  }
  if (contextMenu !== '')
    options.contextmenu = contextMenu;

  if (gup('ftp_button') === 'true') {
    options.file_picker_types = 'image';
    options.file_picker_callback = function (callback) {
      var answer = window.prompt('selectFileFromFtp', '');
      if (answer)
        callback(answer);
    };
  }
  if (gup('local_drive_button') === 'true') {
    options.images_upload_handler = function (blobInfo, success, failure) {
      var answer = window.prompt('uploadBase64Image',
        JSON.stringify({ filename: blobInfo.filename(), base64: blobInfo.base64() }));
      if (answer)
        success(answer);
      else
        failure('The image was not uploaded');
    };
  }

  tinymce.init(options);
})();
