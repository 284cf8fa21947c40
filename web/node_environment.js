// The Node.js build: the run's clock may be set from the environment
// (MORVEL_RUN_CLOCK="YYYY-MM-DD HH:MM:SS"), as the page hands in its own.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (process.env.MORVEL_RUN_CLOCK !== undefined) ENV['MORVEL_RUN_CLOCK'] = process.env.MORVEL_RUN_CLOCK;
});
