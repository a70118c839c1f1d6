// The console page. Its full content arrives with the page foundation.
const app = document.getElementById('app');
if (app) {
  app.textContent = 'Vantrix';
}
