// Paragraphs from line breaks and back, for texts kept with bare line
// breaks: autop wraps each block of text separated by blank lines in <p>
// (single line breaks become <br />); removep turns paragraphs back into
// blank lines and <br /> into line breaks.
(function () {
  'use strict';
  var blockTag = /^<\/?(p|div|h[1-6]|ul|ol|li|table|thead|tbody|tfoot|tr|td|th|blockquote|pre|hr|form|dl|dt|dd|section|article|aside|header|footer|nav|figure|address)\b/i;

  window.autop = function (text) {
    if (typeof text !== 'string' || text.trim() === '')
      return '';
    var blocks = text.replace(/\r\n?/g, '\n').split(/\n\s*\n/);
    var out = [];
    for (var i = 0; i < blocks.length; ++i) {
      var block = blocks[i].trim();
      if (block === '')
        continue;
      if (blockTag.test(block))
        out.push(block);
      else
        out.push('<p>' + block.replace(/\n/g, '<br />\n') + '</p>');
    }
    return out.join('\n');
  };

  window.removep = function (html) {
    if (typeof html !== 'string' || html.trim() === '')
      return '';
    return html
      .replace(/\s*<br\s*\/?>\s*/gi, '\n')
      .replace(/\s*<\/p>\s*<p(\s[^>]*)?>\s*/gi, '\n\n')
      .replace(/^\s*<p(\s[^>]*)?>\s*/i, '')
      .replace(/\s*<\/p>\s*$/i, '')
      .trim();
  };
})();
