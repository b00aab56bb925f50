// Run by the website view first in every document, frames of every origin
// included, in the page's own world before any of the page's scripts.
// A document whose top page came over http or https is left alone. One in a
// local page loses the interfaces that reach an address of a script's
// choice without a request the profile's filter could refuse: WebRTC (its
// STUN and TURN servers) and WebTransport, in its workers too.
//
// A new frame's first document (about:blank) runs no script of the view,
// and its parent can reach into it as soon as it exists: the parent guards
// every frame of its own origin when a node is inserted, when the parser
// has added nodes, and when a frame's window or document is asked for,
// and so does every frame it guarded.
(function () {
    'use strict';
    var tops = window.location.ancestorOrigins;
    var top = tops && tops.length > 0 ? tops[tops.length - 1] : window.location.protocol;
    if (/^https?:/.test(top))
        return;

    // Takes the interfaces from scope, a window or a worker's global, and
    // makes the workers it starts run this function first on their own
    // global. It holds all it needs: its text starts every worker's script.
    function guardScope(scope) {
        'use strict';
        var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'WebTransport'];
        for (var i = 0; i < names.length; ++i)
            delete scope[names[i]];

        // taken from the scope's own realm before its page can replace them
        var apply = scope.Reflect.apply;
        var construct = scope.Reflect.construct;
        var defineProperty = scope.Object.defineProperty;
        var getDescriptor = scope.Object.getOwnPropertyDescriptor;
        var stringify = scope.JSON.stringify;
        var toSource = scope.Function.prototype.toString;
        var AddressOf = scope.URL;
        var createObjectURL = scope.URL.createObjectURL;
        var Data = scope.Blob;
        var Request = scope.XMLHttpRequest;
        var open = Request.prototype.open;
        var send = Request.prototype.send;
        var statusOf = getDescriptor(Request.prototype, 'status').get;
        var textOf = getDescriptor(Request.prototype, 'responseText').get;
        var Cache = scope.Map;
        var cacheGet = Cache.prototype.get;
        var cacheSet = Cache.prototype.set;
        var prelude = '(' + apply(toSource, guardScope, []) + ')(self);\n';

        // The script at address, read now: the page may revoke its blob
        // address as soon as the worker is made. Null when it cannot be read.
        function read(address) {
            try {
                var request = new Request();
                apply(open, request, ['GET', address, false]);
                apply(send, request, []);
                return apply(statusOf, request, []) === 200 ? apply(textOf, request, []) : null;
            } catch (e) {
                return null;
            }
        }

        function addressOf(text) {
            return apply(createObjectURL, AddressOf, [new Data([text], { type: 'text/javascript' })]);
        }

        function wrap(name) {
            var Original = scope[name];
            if (typeof Original !== 'function')
                return;
            // one guarded script per script and kind: shared workers stay shared
            var guardedAddresses = new Cache();
            var Guarded = function (url, options) {
                if (new.target === undefined)
                    return apply(Original, this, arguments); // throws as the engine's own does
                var base = scope.document ? scope.document.baseURI : scope.location.href;
                var address = new AddressOf(String(url), base).href;
                var module = options !== null && typeof options === 'object' && options.type === 'module';
                var key = (module ? 'module ' : 'classic ') + address;
                var guarded = apply(cacheGet, guardedAddresses, [key]);
                if (guarded === undefined) {
                    var text = read(address);
                    if (text === null)
                        guarded = addressOf(prelude + 'throw new Error(' + stringify('Cannot read ' + address) + ');');
                    else if (module)
                        // (the page's imports would run before any other code of its module)
                        guarded = addressOf(prelude + 'await import(' + stringify(addressOf(text)) + ');');
                    else
                        guarded = addressOf(prelude + 'importScripts(' + stringify(addressOf(text)) + ');');
                    apply(cacheSet, guardedAddresses, [key, guarded]);
                }
                var args = [guarded];
                for (var j = 1; j < arguments.length; ++j)
                    args[j] = arguments[j];
                return construct(Original, args, new.target === Guarded ? Original : new.target);
            };
            defineProperty(Guarded, 'name', { value: name });
            Guarded.prototype = Original.prototype;
            defineProperty(Original.prototype, 'constructor', { value: Guarded, writable: true, configurable: true });
            defineProperty(scope, name, { value: Guarded, writable: true, configurable: true });
        }
        wrap('Worker');
        wrap('SharedWorker');
    }

    var apply = Reflect.apply;
    var getDescriptor = Object.getOwnPropertyDescriptor;
    var defineProperty = Object.defineProperty;
    var addEventListener = EventTarget.prototype.addEventListener;
    var Observer = MutationObserver;
    var observe = MutationObserver.prototype.observe;
    var weakHas = WeakSet.prototype.has;
    var weakAdd = WeakSet.prototype.add;
    // the documents and shadow roots already watched
    var watched = new WeakSet();

    function watch(root, w) {
        if (root === null || root === undefined || apply(weakHas, watched, [root]))
            return;
        apply(weakAdd, watched, [root]);
        apply(addEventListener, root, ['DOMNodeInserted', function () { guardFrames(w); }, true]);
        apply(observe, new Observer(function () { guardFrames(w); }), [root, { childList: true, subtree: true }]);
    }

    // Wraps the getter name of the prototype proto so that what it gives
    // is guarded first.
    function guardGetter(proto, name, guardResult) {
        var descriptor = proto ? getDescriptor(proto, name) : undefined;
        if (!descriptor || typeof descriptor.get !== 'function')
            return;
        var get = descriptor.get;
        descriptor.get = function () {
            var result = apply(get, this, []);
            guardResult(result);
            return result;
        };
        defineProperty(proto, name, descriptor);
    }

    function guardWindow(w) {
        var doc;
        try {
            doc = w.document;
        } catch (e) {
            return; // another origin's frame runs this script itself
        }
        if (doc === null || doc === undefined || apply(weakHas, watched, [doc]))
            return;
        guardScope(w);
        watch(doc, w);
        var guardView = function (v) { if (v) guardWindow(v); };
        var guardDocument = function (d) { if (d && d.defaultView) guardWindow(d.defaultView); };
        var frameElements = [w.HTMLIFrameElement, w.HTMLFrameElement, w.HTMLObjectElement];
        for (var i = 0; i < frameElements.length; ++i) {
            if (!frameElements[i])
                continue;
            guardGetter(frameElements[i].prototype, 'contentWindow', guardView);
            guardGetter(frameElements[i].prototype, 'contentDocument', guardDocument);
        }
        // frames inside shadow trees: their insertions stay in the tree
        var watchRoot = function (root) { watch(root, w); };
        if (w.Element) {
            var attach = w.Element.prototype.attachShadow;
            if (typeof attach === 'function') {
                defineProperty(w.Element.prototype, 'attachShadow', {
                    value: function attachShadow() {
                        var root = apply(attach, this, arguments);
                        watchRoot(root);
                        return root;
                    },
                    writable: true,
                    configurable: true
                });
            }
            guardGetter(w.Element.prototype, 'shadowRoot', watchRoot);
        }
        if (w.ElementInternals)
            guardGetter(w.ElementInternals.prototype, 'shadowRoot', watchRoot);
        guardFrames(w);
    }

    function guardFrames(w) {
        var count;
        try {
            count = w.length;
        } catch (e) {
            return;
        }
        for (var i = 0; i < count; ++i) {
            var frame = w[i];
            guardWindow(frame);
            guardFrames(frame);
        }
    }

    guardWindow(window);
})();
