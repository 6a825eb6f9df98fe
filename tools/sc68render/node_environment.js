// sc68render under node (the browser build's test): the program sees the
// environment it was started with (SC68_HOME, HOME), not emscripten's own.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  Object.assign(ENV, process.env);
});
