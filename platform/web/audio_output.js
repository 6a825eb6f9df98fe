// The page's side of the waveOut family (platform/web/wave_out.cpp): Web
// Audio output for a device's buffers.
//
// One AudioContext for the page, made (or resumed) by the first click or key
// that answers a message box, since browsers start sound only from a user's
// gesture. Each open device is an output node: an AudioWorklet where the page
// may have one (a secure context such as 127.0.0.1 or https), else a
// ScriptProcessor. A queued buffer is copied at once, as floats per channel,
// into the node's queue; the node plays the queue back to back, silence when
// it is empty or paused, and reports each buffer it has used up. The device
// then hands that buffer back to the program (_webWaveBufferPlayed). A reset
// empties the queue and starts a new generation, so that reports still on
// their way about the old buffers are ignored.
//
// window.zrStatus.sound shows the figures: frames played from the program's
// buffers, buffers played, frames of silence while playing with nothing
// queued (gaps), the output kind and its rate.

mergeInto(LibraryManager.library, {
  $AudioOutput: {
    context: null,
    workletReady: null,   // a promise: true once the processor is registered
    outputs: {},
    nextId: 1,

    // The queue and its player, shared by the worklet and the script
    // processor; the text is evaluated in either place.
    playerSource: [
      'class WaveQueue {',
      '  constructor(step) {',
      '    this.step = step;',     // source frames per output frame
      '    this.buffers = [];',
      '    this.position = 0;',
      '    this.paused = false;',
      '    this.generation = 0;',
      '    this.started = false;',
      '    this.framesPlayed = 0;',
      '    this.gapFrames = 0;',
      '  }',
      '  command(message) {',
      '    if (message.type === "queue") {',
      '      if (message.generation === this.generation) this.buffers.push(message);',
      '    } else if (message.type === "pause") {',
      '      this.paused = message.paused;',
      '    } else if (message.type === "reset") {',
      '      this.buffers = []; this.position = 0; this.started = false;',
      '      this.generation = message.generation;',
      '    }',
      '  }',
      // Fills the two channels; returns the tags of the buffers used up.
      '  render(left, right) {',
      '    var finished = [];',
      '    for (var i = 0; i < left.length; ++i) {',
      '      while (this.buffers.length && !this.buffers[0].left.length)',
      '        finished.push(this.buffers.shift().tag);',
      '      var head = this.buffers[0];',
      '      if (this.paused || !head) {',
      '        left[i] = 0; right[i] = 0;',
      '        if (!this.paused && this.started) this.gapFrames++;',
      '        continue;',
      '      }',
      '      this.started = true;',
      '      var frame = Math.floor(this.position);',
      '      left[i] = head.left[frame]; right[i] = head.right[frame];',
      '      this.position += this.step;',
      '      if (Math.floor(this.position) >= head.left.length) {',
      '        this.position -= head.left.length;',
      '        this.framesPlayed += head.left.length;',
      '        this.buffers.shift();',
      '        finished.push(head.tag);',
      '      }',
      '    }',
      '    return finished;',
      '  }',
      '}',
    ].join('\n'),

    workletSource: function() {
      return AudioOutput.playerSource + '\n' + [
        'class WaveOutputProcessor extends AudioWorkletProcessor {',
        '  constructor(options) {',
        '    super();',
        '    this.queue = new WaveQueue(options.processorOptions.step);',
        '    this.port.onmessage = (event) => this.queue.command(event.data);',
        '  }',
        '  process(inputs, outputs) {',
        '    var out = outputs[0];',
        '    var finished = this.queue.render(out[0], out[1] || out[0]);',
        '    if (finished.length) this.port.postMessage({finished: finished,',
        '        generation: this.queue.generation, framesPlayed: this.queue.framesPlayed,',
        '        gapFrames: this.queue.gapFrames});',
        '    return true;',
        '  }',
        '}',
        'registerProcessor("zr-wave-output", WaveOutputProcessor);',
      ].join('\n');
    },

    status: function() {
      if (!window.zrStatus)
        window.zrStatus = {phase: 'starting', framesDrawn: 0};
      if (!window.zrStatus.sound)
        window.zrStatus.sound = {output: 'none', sampleRate: 0, framesPlayed: 0,
                                 buffersPlayed: 0, gapFrames: 0};
      return window.zrStatus.sound;
    },

    // Makes the context, or resumes it, from a user's gesture.
    unlock: function() {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context)
        return;
      if (!AudioOutput.context) {
        try {
          AudioOutput.context = new Context({sampleRate: 44100});
        } catch (e) {
          AudioOutput.context = new Context();
        }
        var context = AudioOutput.context;
        if (context.audioWorklet && window.isSecureContext) {
          var url = URL.createObjectURL(new Blob([AudioOutput.workletSource()],
                                                 {type: 'application/javascript'}));
          AudioOutput.workletReady = context.audioWorklet.addModule(url).then(
            function() { return true; }, function() { return false; });
        } else {
          AudioOutput.workletReady = Promise.resolve(false);
        }
      }
      if (AudioOutput.context.state !== 'running')
        AudioOutput.context.resume();
    },

    // Without a gesture so far (or after one the browser does not count,
    // such as Escape), each further one anywhere on the page tries to resume
    // the sound, until it runs.
    resumeOnNextGesture: function() {
      function stop() {
        window.removeEventListener('pointerdown', resume, true);
        window.removeEventListener('keydown', resume, true);
      }
      function resume() {
        AudioOutput.unlock();
        var context = AudioOutput.context;
        if (!context || context.state === 'running')
          return stop();
        context.resume().then(function() {
          if (context.state === 'running')
            stop();
        }, function() {});
      }
      window.addEventListener('pointerdown', resume, true);
      window.addEventListener('keydown', resume, true);
    },

    send: function(output, message) {
      if (output.port)
        output.port.postMessage(message, message.left ? [message.left.buffer, message.right.buffer] : []);
      else if (output.queue)
        output.queue.command(message);
      else
        output.waiting.push(message);
    },

    played: function(output, report) {
      var sound = AudioOutput.status();
      sound.framesPlayed = report.framesPlayed;
      sound.gapFrames = report.gapFrames;
      if (report.generation !== output.generation || output.closed)
        return;
      report.finished.forEach(function(tag) {
        sound.buffersPlayed++;
        Module['_webWaveBufferPlayed'](output.id, tag);
      });
    },

    connectWorklet: function(output) {
      var node = new AudioWorkletNode(AudioOutput.context, 'zr-wave-output', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: {step: output.step}});
      node.port.onmessage = function(event) { AudioOutput.played(output, event.data); };
      output.port = node.port;
      output.node = node;
      AudioOutput.status().output = 'AudioWorklet';
    },

    connectScriptProcessor: function(output) {
      var WaveQueue = new Function(AudioOutput.playerSource + '\nreturn WaveQueue;')();
      var queue = new WaveQueue(output.step);
      var node = AudioOutput.context.createScriptProcessor(2048, 0, 2);
      node.onaudioprocess = function(event) {
        var out = event.outputBuffer;
        var finished = queue.render(out.getChannelData(0), out.getChannelData(1));
        if (finished.length)
          AudioOutput.played(output, {finished: finished, generation: queue.generation,
                                      framesPlayed: queue.framesPlayed, gapFrames: queue.gapFrames});
      };
      output.queue = queue;
      output.node = node;
      AudioOutput.status().output = 'ScriptProcessor';
    },
  },

  // A device id (1 or more); 0 without Web Audio, -1 when no context can be made.
  webAudioOpen__deps: ['$AudioOutput'],
  webAudioOpen: function(rate) {
    if (!(window.AudioContext || window.webkitAudioContext))
      return 0;
    try {
      if (!AudioOutput.context)
        AudioOutput.unlock();
      if (AudioOutput.context.state !== 'running')
        AudioOutput.resumeOnNextGesture();
    } catch (e) {
      err('zr0113: no audio context: ' + e.message);
      return -1;
    }
    var context = AudioOutput.context;
    var output = {id: AudioOutput.nextId++, step: rate / context.sampleRate, generation: 0,
                  waiting: [], closed: false, port: null, queue: null, node: null};
    AudioOutput.outputs[output.id] = output;
    AudioOutput.status().sampleRate = context.sampleRate;
    AudioOutput.workletReady.then(function(worklet) {
      if (output.closed)
        return;
      if (worklet)
        AudioOutput.connectWorklet(output);
      else
        AudioOutput.connectScriptProcessor(output);
      output.node.connect(context.destination);
      output.waiting.forEach(function(message) { AudioOutput.send(output, message); });
      output.waiting = [];
    });
    return output.id;
  },

  // Copies a buffer of 8- or 16-bit PCM, mono or stereo, into the queue.
  webAudioQueue__deps: ['$AudioOutput'],
  webAudioQueue: function(id, tag, data, bytes, channels, bits) {
    var output = AudioOutput.outputs[id];
    if (!output || output.closed)
      return;
    var frameBytes = channels * bits / 8;
    var frames = Math.floor(bytes / frameBytes);
    var left = new Float32Array(frames), right = new Float32Array(frames);
    for (var i = 0; i < frames; ++i) {
      for (var c = 0; c < 2; ++c) {
        var at = data + i * frameBytes + Math.min(c, channels - 1) * (bits / 8);
        var value = bits === 16 ? HEAP16[at >> 1] / 32768 : (HEAPU8[at] - 128) / 128;
        (c ? right : left)[i] = value;
      }
    }
    AudioOutput.send(output, {type: 'queue', tag: tag, generation: output.generation,
                              left: left, right: right});
  },

  webAudioPause__deps: ['$AudioOutput'],
  webAudioPause: function(id, paused) {
    var output = AudioOutput.outputs[id];
    if (output)
      AudioOutput.send(output, {type: 'pause', paused: !!paused});
  },

  webAudioReset__deps: ['$AudioOutput'],
  webAudioReset: function(id) {
    var output = AudioOutput.outputs[id];
    if (!output)
      return;
    output.generation++;
    output.waiting = output.waiting.filter(function(m) { return m.type !== 'queue'; });
    AudioOutput.send(output, {type: 'reset', generation: output.generation});
  },

  webAudioClose__deps: ['$AudioOutput'],
  webAudioClose: function(id) {
    var output = AudioOutput.outputs[id];
    if (!output)
      return;
    output.closed = true;
    if (output.node)
      output.node.disconnect();
    delete AudioOutput.outputs[id];
  },
});
