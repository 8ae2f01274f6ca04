// A signature-checking S3 peer for the engine's tests: node serve.js PORT DIRECTORY (keys S3RVER/S3RVER).
const S3rver = require('@20minutes/s3rver');
const [port, directory] = process.argv.slice(2);
new S3rver({ address: '127.0.0.1', port: Number(port), directory, silent: true }).run();
